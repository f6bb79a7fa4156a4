/*
 * Runs a scripted HTTP test server on the loopback interface. The constructor binds a
 * kernel-chosen port and starts a thread whose atender loop accepts one connection at a time. For
 * each connection, atender_conexion reads a full request, parses it into a PeticionRecibida,
 * records it and answers with the next queued RespuestaGuion. Tests queue replies with encolar and
 * later read the recorded requests with peticiones, sharing guion_ and peticiones_ with the server
 * thread under mutex_. Destroying the server sets parar_ and joins the thread.
 */
#include "servidor_falso.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tesmora::prueba {

namespace {

std::string minusculas(std::string s) {
  // Casting to unsigned char before tolower keeps bytes above 127 from reaching it as negative
  // values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string recortar(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  // Trailing carriage returns are trimmed as well as blanks, so " 12\r" becomes "12"; an all-blank
  // value becomes empty.
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

void escribir_todo(int fd, const std::string& datos) {
  std::size_t hecho = 0;
  while (hecho < datos.size()) {
    // MSG_NOSIGNAL makes a closed peer give an error return instead of SIGPIPE; any error or
    // zero-byte send drops the rest of the reply.
    const ssize_t n = ::send(fd, datos.data() + hecho, datos.size() - hecho, MSG_NOSIGNAL);
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

sockaddr_in direccion_local(int puerto) {
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(static_cast<std::uint16_t>(puerto));
  d.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return d;
}

}  // namespace

std::string PeticionRecibida::cabecera(const std::string& nombre) const {
  for (const auto& [n, v] : cabeceras) {
    if (n == nombre) return v;
  }
  return {};
}

bool PeticionRecibida::tiene(const std::string& nombre) const {
  for (const auto& [n, v] : cabeceras) {
    if (n == nombre) return true;
  }
  return false;
}

int puerto_libre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in d = direccion_local(0);
  // The assigned port is read back with getsockname and the socket is closed, so the number is
  // only known to be free at that moment.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) throw std::runtime_error("puerto");
  socklen_t largo = sizeof d;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&d), &largo);
  ::close(fd);
  return ntohs(d.sin_port);
}

ServidorFalso::ServidorFalso() {
  escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in d = direccion_local(0);
  if (escucha_ < 0 || ::bind(escucha_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0 || ::listen(escucha_, 16) != 0) {
    throw std::runtime_error("no se pudo abrir el servidor de prueba");
  }
  socklen_t largo = sizeof d;
  ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&d), &largo);
  puerto_ = ntohs(d.sin_port);
  // The thread starts after puerto_ is set, so origen() is ready once construction returns.
  hilo_ = std::thread([this] { atender(); });
}

ServidorFalso::~ServidorFalso() {
  // atender sees the flag between 50 ms polls, but join also waits for any connection being served
  // to finish or time out.
  parar_ = true;
  hilo_.join();
  ::close(escucha_);
}

void ServidorFalso::encolar(RespuestaGuion r) {
  std::lock_guard<std::mutex> l(mutex_);
  guion_.push_back(std::move(r));
}

std::string ServidorFalso::origen() const { return "http://127.0.0.1:" + std::to_string(puerto_); }

std::vector<PeticionRecibida> ServidorFalso::peticiones() const {
  std::lock_guard<std::mutex> l(mutex_);
  return peticiones_;
}

void ServidorFalso::atender() {
  while (!parar_) {
    pollfd p{escucha_, POLLIN, 0};
    // The 50 ms timeout bounds how long the loop can run without rechecking parar_.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections are served one after another on this thread; further clients wait in the listen
    // backlog of 16.
    atender_conexion(fd);
    ::close(fd);
  }
}

void ServidorFalso::atender_conexion(int fd) {
  std::string datos;
  std::size_t fin_cabeceras = std::string::npos;
  std::size_t largo_cuerpo = 0;
  char bufer[16384];
  while (true) {
    if (fin_cabeceras == std::string::npos) {
      fin_cabeceras = datos.find("\r\n\r\n");
      if (fin_cabeceras != std::string::npos) {
        const std::string cab = minusculas(datos.substr(0, fin_cabeceras));
        const auto pos = cab.find("\r\ncontent-length:");
        // 17 is the length of "\r\ncontent-length:", so strtoul starts right after the colon and
        // skips leading spaces; without the header the body is taken as empty.
        if (pos != std::string::npos) largo_cuerpo = std::strtoul(cab.c_str() + pos + 17, nullptr, 10);
      }
    }
    // Example: if the headers end at offset 40 and Content-Length is 10, the request is complete
    // once 40 + 4 + 10 = 54 bytes have arrived.
    if (fin_cabeceras != std::string::npos && datos.size() >= fin_cabeceras + 4 + largo_cuerpo) break;
    pollfd p{fd, POLLIN, 0};
    // After 10 s of silence, or on close, the connection is dropped without recording a request or
    // consuming a scripted reply.
    if (::poll(&p, 1, 10000) <= 0) return;
    const ssize_t n = ::recv(fd, bufer, sizeof bufer, 0);
    if (n <= 0) return;
    datos.append(bufer, static_cast<std::size_t>(n));
  }

  PeticionRecibida pr;
  const std::string cabeza = datos.substr(0, fin_cabeceras);
  std::size_t linea_fin = cabeza.find("\r\n");
  const std::string primera = cabeza.substr(0, linea_fin);
  const auto e1 = primera.find(' ');
  const auto e2 = primera.find(' ', e1 + 1);
  pr.metodo = primera.substr(0, e1);
  pr.ruta = primera.substr(e1 + 1, e2 - e1 - 1);
  while (linea_fin != std::string::npos) {
    const std::size_t inicio = linea_fin + 2;
    linea_fin = cabeza.find("\r\n", inicio);
    const std::string linea = cabeza.substr(inicio, linea_fin == std::string::npos ? std::string::npos : linea_fin - inicio);
    const auto dos_puntos = linea.find(':');
    if (dos_puntos == std::string::npos) continue;
    pr.cabeceras.emplace_back(minusculas(linea.substr(0, dos_puntos)), recortar(linea.substr(dos_puntos + 1)));
  }
  pr.cuerpo = datos.substr(fin_cabeceras + 4, largo_cuerpo);

  // This 500 reply is sent when nothing is queued.
  RespuestaGuion r{500, R"({"error":{"message":"sin guion"}})", {}, {}};
  {
    std::lock_guard<std::mutex> l(mutex_);
    peticiones_.push_back(std::move(pr));
    if (!guion_.empty()) {
      r = std::move(guion_.front());
      guion_.pop_front();
    }
  }
  // antes runs after the lock is released, so it may call encolar or peticiones, and the request
  // it answers is already in peticiones_.
  if (r.antes) r.antes();
  std::string extra;
  for (const std::string& c : r.cabeceras) extra += c + "\r\n";
  escribir_todo(fd, "HTTP/1.1 " + std::to_string(r.estado) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(r.cuerpo.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + r.cuerpo);
}

}  // namespace tesmora::prueba
