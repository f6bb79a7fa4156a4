/*
 * Tests a multi-producer channel. crear_canal returns a sender and receiver pair, and senders can
 * be copied. The receiver sees the channel closed only once every sender is dropped and the queue
 * is empty. Dropping the receiver makes sends fail and frees what was queued. Batch calls move
 * whole vectors when the other side is empty and append otherwise. Two threaded tests check
 * wake-ups and a ping-pong exchange.
 */
#include "ejecucion/canal.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tesmora {
namespace {

TEST(Canal, EntregaEnOrdenYSeCierraAlSoltarLosEmisores) {
  auto [tx, rx] = crear_canal<std::string>();
  Emisor<std::string> otro = tx;  // a second producer
  EXPECT_TRUE(tx.enviar("a"));
  EXPECT_TRUE(otro.enviar("b"));
  tx.soltar();
  EXPECT_EQ(rx.recibir(), "a");
  std::string x;
  EXPECT_EQ(rx.intentar_recibir(x), EstadoRecepcion::Recibido);
  EXPECT_EQ(x, "b");
  // Vacio rather than Cerrado while any sender lives.
  EXPECT_EQ(rx.intentar_recibir(x), EstadoRecepcion::Vacio);  // one producer is left
  otro.soltar();
  // With the last sender gone and nothing queued, both the polling and the blocking receive report
  // closure.
  EXPECT_EQ(rx.intentar_recibir(x), EstadoRecepcion::Cerrado);
  EXPECT_EQ(rx.recibir(), std::nullopt);
}

TEST(Canal, EnvioYRecepcionEnBloque) {
  auto [tx, rx] = crear_canal<std::string>();
  std::vector<std::string> lote{"a", "b"};
  EXPECT_TRUE(tx.enviar_todos(lote));
  // enviar_todos leaves the source vector empty.
  EXPECT_TRUE(lote.empty());
  tx.enviar("c");
  std::deque<std::string> recibidos{"previo"};
  EXPECT_TRUE(rx.recibir_todos(recibidos));
  EXPECT_EQ(recibidos, (std::deque<std::string>{"previo", "a", "b", "c"}));
  tx.soltar();
  // Returns false once closed with nothing left.
  EXPECT_FALSE(rx.recibir_todos(recibidos));
  rx.soltar();
  Emisor<std::string> suelto;
  lote = {"x"};
  // A default-constructed sender is attached to no channel, so sending fails.
  EXPECT_FALSE(suelto.enviar_todos(lote));
}

TEST(Canal, LotesEnVectoresSeIntercambianSinPerderOrden) {
  auto [tx, rx] = crear_canal<std::string>();
  std::vector<std::string> lote{"a", "b", "c"};
  EXPECT_TRUE(tx.enviar_todos(lote));  // empty queue: the vector goes in whole
  EXPECT_TRUE(lote.empty());
  EXPECT_EQ(rx.recibir(), "a");  // taken one at a time from the front
  lote = {"d"};
  EXPECT_TRUE(tx.enviar_todos(lote));  // queue not empty: appended
  std::vector<std::string> recibidos{"previo"};
  EXPECT_TRUE(rx.recibir_todos(recibidos));  // destination not empty: appended
  EXPECT_EQ(recibidos, (std::vector<std::string>{"previo", "b", "c", "d"}));
  lote = {"e", "f"};
  EXPECT_TRUE(tx.enviar_todos(lote));
  EXPECT_EQ(rx.recibir(), "e");
  recibidos.clear();
  EXPECT_TRUE(rx.recibir_todos(recibidos));  // empty destination, part already taken
  EXPECT_EQ(recibidos, (std::vector<std::string>{"f"}));
  tx.enviar("g");
  recibidos.clear();
  EXPECT_TRUE(rx.recibir_todos(recibidos));  // empty destination: swapped whole
  EXPECT_EQ(recibidos, (std::vector<std::string>{"g"}));
  std::string x;
  EXPECT_EQ(rx.intentar_recibir(x), EstadoRecepcion::Vacio);
  lote = {"h", "i"};
  tx.enviar_todos(lote);
  // en_espera counts queued items from the sender side.
  EXPECT_EQ(tx.en_espera(), 2u);
  rx.recibir();
  EXPECT_EQ(tx.en_espera(), 1u);
}

TEST(Canal, LoEncoladoSeEntregaAntesDelCierre) {
  auto [tx, rx] = crear_canal<int>();
  tx.enviar(1);
  tx.enviar(2);
  { Emisor<int> fuera = std::move(tx); }
  EXPECT_EQ(rx.recibir(), 1);
  EXPECT_EQ(rx.recibir(), 2);
  EXPECT_EQ(rx.recibir(), std::nullopt);
}

TEST(Canal, SinReceptorElEnvioFallaYLoEncoladoSeLibera) {
  auto [tx, rx] = crear_canal<std::shared_ptr<int>>();
  auto vigilado = std::make_shared<int>(7);
  std::weak_ptr<int> debil = vigilado;
  tx.enviar(std::move(vigilado));
  EXPECT_TRUE(tx.abierto());
  rx.soltar();
  // Releasing the receiver destroys the queued pointer right away.
  EXPECT_TRUE(debil.expired());
  EXPECT_FALSE(tx.abierto());
  EXPECT_FALSE(tx.enviar(std::make_shared<int>(1)));
}

TEST(Canal, DespiertaAlReceptorDormidoYAlCerrarDesdeOtroHilo) {
  auto [tx, rx] = crear_canal<int>();
  // The thread owns the only sender, so its end closes the channel and ends the receive loop.
  std::thread productor([t = std::move(tx)]() mutable {
    for (int i = 0; i < 20000; ++i) t.enviar(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the receiver falls asleep
    t.enviar(-1);
  });
  long suma = 0;
  int ultimo = 0;
  while (auto v = rx.recibir()) {
    suma += *v;
    ultimo = *v;
  }
  productor.join();
  EXPECT_EQ(ultimo, -1);
  // Sum of 0..19999 plus the final −1.
  EXPECT_EQ(suma, 20000L * 19999 / 2 - 1);
}

TEST(Canal, IdaYVueltaEntreDosHilos) {
  auto [ida_tx, ida_rx] = crear_canal<int>();
  auto [vuelta_tx, vuelta_rx] = crear_canal<int>();
  std::thread eco([rx = std::move(ida_rx), tx = std::move(vuelta_tx)]() mutable {
    while (auto v = rx.recibir()) tx.enviar(*v + 1);
  });
  int x = 0;
  for (int i = 0; i < 5000; ++i) {
    ida_tx.enviar(x);
    x = *vuelta_rx.recibir();
  }
  EXPECT_EQ(x, 5000);
  ida_tx.soltar();
  // Dropping the forward sender ends the echo loop. The thread then drops the return sender, which
  // closes vuelta.
  EXPECT_EQ(vuelta_rx.recibir(), std::nullopt);  // the echo thread ended and dropped its sender
  eco.join();
}

}  // namespace
}  // namespace tesmora
