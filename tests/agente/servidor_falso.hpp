/*
 * Declares and defines inline the scripted test server. RespuestaGuion describes one queued reply
 * and PeticionRecibida one recorded request. ServidorFalso owns a listening socket and a
 * background thread that pairs each accepted request with the front of a FIFO queue. Callers queue
 * replies with encolar, point the client at origen(), then inspect peticiones(); the queue and the
 * log are shared with the server thread under one mutex. Helpers in detalle_servidor handle case
 * folding, trimming, complete writes and loopback addresses.
 */
#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for the agent's client: it records
// every request and answers each with the next scripted reply, one
// connection per request. Header only, so that the tests of other folders
// (the window's agent tab) can include it too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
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
  // Status placed in the reply line; the body is sent as application/json with its byte count as
  // Content-Length.
  int estado = 200;
  std::string cuerpo;
  // Runs once the request has been read, before the reply is sent.
  std::function<void()> antes;
  std::vector<std::string> cabeceras;  // extra header lines ("Location: …")
};

// Filled from the request line and header block; cuerpo holds exactly the Content-Length bytes
// after the blank line.
struct PeticionRecibida {
  std::string metodo;
  std::string ruta;
  std::vector<std::pair<std::string, std::string>> cabeceras;  // names lower-cased, in order
  std::string cuerpo;

  // The value of the header with that lower-case name; empty when absent.
  std::string cabecera(const std::string& nombre) const;
  // True when any header has that lower-case name, which tells a present header with an empty
  // value apart from an absent one.
  bool tiene(const std::string& nombre) const;
};

class ServidorFalso {
 public:
  ServidorFalso();
  ~ServidorFalso();
  ServidorFalso(const ServidorFalso&) = delete;
  ServidorFalso& operator=(const ServidorFalso&) = delete;

  void encolar(RespuestaGuion r);
  // Shorthand for a reply with no callback and no extra headers.
  void encolar(int estado, std::string cuerpo) { encolar(RespuestaGuion{estado, std::move(cuerpo), {}, {}}); }
  // "http://127.0.0.1:{port}".
  std::string origen() const;
  // Returns a copy taken under the lock, so it can be called while the server thread is still
  // running.
  std::vector<PeticionRecibida> peticiones() const;

 private:
  void atender();
  void atender_conexion(int fd);

  // Listening socket, closed in the destructor after the thread has been joined.
  int escucha_ = -1;
  int puerto_ = 0;
  // Written by the destructor and read by the server thread between polls, hence atomic.
  std::atomic<bool> parar_{false};
  // Mutable so that the const peticiones() can lock it.
  mutable std::mutex mutex_;
  // Replies are consumed from the front, one per recorded request.
  std::deque<RespuestaGuion> guion_;
  std::vector<PeticionRecibida> peticiones_;
  // Joined in the destructor; a std::thread that is still joinable when destroyed calls
  // std::terminate.
  std::thread hilo_;
};

// A free TCP port on 127.0.0.1 at the moment of the call.
inline int puerto_libre();

// --- implementation ---

namespace detalle_servidor {

inline std::string minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline std::string recortar(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  // Removes leading spaces and tabs, and trailing spaces, tabs and carriage returns.
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline void escribir_todo(int fd, const std::string& datos) {
  std::size_t hecho = 0;
  while (hecho < datos.size()) {
    const ssize_t n = ::send(fd, datos.data() + hecho, datos.size() - hecho, MSG_NOSIGNAL);
    // A failed or zero-byte send stops writing; MSG_NOSIGNAL keeps a closed peer from raising
    // SIGPIPE.
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

inline sockaddr_in direccion_local(int puerto) {
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(static_cast<std::uint16_t>(puerto));
  d.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return d;
}

}  // namespace detalle_servidor

inline std::string PeticionRecibida::cabecera(const std::string& nombre) const {
  for (const auto& [n, v] : cabeceras) {
    if (n == nombre) return v;
  }
  return {};
}

inline bool PeticionRecibida::tiene(const std::string& nombre) const {
  for (const auto& [n, v] : cabeceras) {
    if (n == nombre) return true;
  }
  return false;
}

inline int puerto_libre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in d = detalle_servidor::direccion_local(0);
  // Port 0 makes the kernel pick a port; getsockname reads it back before the socket is closed.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) throw std::runtime_error("puerto");
  socklen_t largo = sizeof d;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&d), &largo);
  ::close(fd);
  return ntohs(d.sin_port);
}

inline ServidorFalso::ServidorFalso() {
  escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in d = detalle_servidor::direccion_local(0);
  if (escucha_ < 0 || ::bind(escucha_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0 || ::listen(escucha_, 16) != 0) {
    throw std::runtime_error("no se pudo abrir el servidor de prueba");
  }
  socklen_t largo = sizeof d;
  ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&d), &largo);
  puerto_ = ntohs(d.sin_port);
  // puerto_ is set before the thread starts, so origen() is usable once construction returns.
  hilo_ = std::thread([this] { atender(); });
}

inline ServidorFalso::~ServidorFalso() {
  // The flag is seen within one 50 ms poll, but a connection being served delays join until it
  // completes or times out.
  parar_ = true;
  hilo_.join();
  ::close(escucha_);
}

inline void ServidorFalso::encolar(RespuestaGuion r) {
  std::lock_guard<std::mutex> l(mutex_);
  guion_.push_back(std::move(r));
}

inline std::string ServidorFalso::origen() const { return "http://127.0.0.1:" + std::to_string(puerto_); }

inline std::vector<PeticionRecibida> ServidorFalso::peticiones() const {
  std::lock_guard<std::mutex> l(mutex_);
  return peticiones_;
}

inline void ServidorFalso::atender() {
  while (!parar_) {
    pollfd p{escucha_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections are handled one at a time; others queue in the backlog of 16 given to listen.
    atender_conexion(fd);
    ::close(fd);
  }
}

inline void ServidorFalso::atender_conexion(int fd) {
  std::string datos;
  std::size_t fin_cabeceras = std::string::npos;
  std::size_t largo_cuerpo = 0;
  char bufer[16384];
  while (true) {
    if (fin_cabeceras == std::string::npos) {
      fin_cabeceras = datos.find("\r\n\r\n");
      if (fin_cabeceras != std::string::npos) {
        const std::string cab = detalle_servidor::minusculas(datos.substr(0, fin_cabeceras));
        const auto pos = cab.find("\r\ncontent-length:");
        // Adding 17 skips "\r\ncontent-length:" so strtoul parses the digits after the colon;
        // searching a lower-cased copy matches any spelling of the header name.
        if (pos != std::string::npos) largo_cuerpo = std::strtoul(cab.c_str() + pos + 17, nullptr, 10);
      }
    }
    // Complete once the body bytes after the four-byte "\r\n\r\n" have arrived; for example,
    // headers ending at 40 with a length of 10 need 54 bytes.
    if (fin_cabeceras != std::string::npos && datos.size() >= fin_cabeceras + 4 + largo_cuerpo) break;
    pollfd p{fd, POLLIN, 0};
    // A timeout or close returns before anything is recorded, so no scripted reply is consumed.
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
  // For "POST /v1/x HTTP/1.1" this yields metodo "POST" and ruta "/v1/x".
  const auto e2 = primera.find(' ', e1 + 1);
  pr.metodo = primera.substr(0, e1);
  pr.ruta = primera.substr(e1 + 1, e2 - e1 - 1);
  // Each pass takes the next header line. The last line has no trailing CRLF because cabeza ends
  // before the blank line, and lines without a colon are skipped. Repeated headers are all kept in
  // order, and cabecera returns the first match.
  while (linea_fin != std::string::npos) {
    const std::size_t inicio = linea_fin + 2;
    linea_fin = cabeza.find("\r\n", inicio);
    const std::string linea = cabeza.substr(inicio, linea_fin == std::string::npos ? std::string::npos : linea_fin - inicio);
    const auto dos_puntos = linea.find(':');
    if (dos_puntos == std::string::npos) continue;
    pr.cabeceras.emplace_back(detalle_servidor::minusculas(linea.substr(0, dos_puntos)),
                              detalle_servidor::recortar(linea.substr(dos_puntos + 1)));
  }
  pr.cuerpo = datos.substr(fin_cabeceras + 4, largo_cuerpo);

  // Default reply used when the queue is empty.
  RespuestaGuion r{500, R"({"error":{"message":"sin guion"}})", {}, {}};
  {
    std::lock_guard<std::mutex> l(mutex_);
    peticiones_.push_back(std::move(pr));
    if (!guion_.empty()) {
      r = std::move(guion_.front());
      guion_.pop_front();
    }
  }
  // Called outside the lock, so it may call encolar or peticiones without deadlocking, and it sees
  // its own request already logged.
  if (r.antes) r.antes();
  std::string extra;
  for (const std::string& c : r.cabeceras) extra += c + "\r\n";
  // Connection: close matches the server closing the socket after this write, so each connection
  // carries one exchange.
  detalle_servidor::escribir_todo(fd, "HTTP/1.1 " + std::to_string(r.estado) +
                                          " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                          std::to_string(r.cuerpo.size()) + "\r\nConnection: close\r\n" + extra +
                                          "\r\n" + r.cuerpo);
}

}  // namespace tesmora::prueba
