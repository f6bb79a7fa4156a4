#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for the agent's client: it records
// every request and answers each with the next scripted reply, one
// connection per request.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tesmora::prueba {

struct RespuestaGuion {
  int estado = 200;
  std::string cuerpo;
  // Runs once the request has been read, before the reply is sent.
  std::function<void()> antes;
  std::vector<std::string> cabeceras;  // extra header lines ("Location: …")
};

struct PeticionRecibida {
  std::string metodo;
  std::string ruta;
  std::vector<std::pair<std::string, std::string>> cabeceras;  // names lower-cased, in order
  std::string cuerpo;

  // The value of the header with that lower-case name; empty when absent.
  std::string cabecera(const std::string& nombre) const;
  bool tiene(const std::string& nombre) const;
};

class ServidorFalso {
 public:
  ServidorFalso();
  ~ServidorFalso();
  ServidorFalso(const ServidorFalso&) = delete;
  ServidorFalso& operator=(const ServidorFalso&) = delete;

  void encolar(RespuestaGuion r);
  void encolar(int estado, std::string cuerpo) { encolar(RespuestaGuion{estado, std::move(cuerpo), {}, {}}); }
  // "http://127.0.0.1:{port}".
  std::string origen() const;
  std::vector<PeticionRecibida> peticiones() const;

 private:
  void atender();
  void atender_conexion(int fd);

  int escucha_ = -1;
  int puerto_ = 0;
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::deque<RespuestaGuion> guion_;
  std::vector<PeticionRecibida> peticiones_;
  std::thread hilo_;
};

// A free TCP port on 127.0.0.1 at the moment of the call.
int puerto_libre();

}  // namespace tesmora::prueba
