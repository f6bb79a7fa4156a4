#pragma once
// A value or the Spanish message that says why there is none.
#include <optional>
#include <string>
#include <utility>

namespace tesmora {

// The error side alone. It converts to any Resultado<T>, so an error can be
// passed up unchanged: `if (!r) return ErrorTexto{r.error()};`.
struct ErrorTexto {
  std::string mensaje;
};

template <typename T>
class Resultado {
 public:
  Resultado(T valor) : valor_(std::move(valor)) {}
  Resultado(ErrorTexto e) : error_(std::move(e.mensaje)) {}
  static Resultado fallo(std::string mensaje) {
    Resultado r;
    r.error_ = std::move(mensaje);
    return r;
  }

  bool ok() const { return valor_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& valor() & { return *valor_; }
  const T& valor() const& { return *valor_; }
  T&& valor() && { return std::move(*valor_); }
  T* operator->() { return &*valor_; }
  const T* operator->() const { return &*valor_; }
  T& operator*() & { return *valor_; }
  const T& operator*() const& { return *valor_; }

  // Empty when there is a value.
  const std::string& error() const { return error_; }

 private:
  Resultado() = default;
  std::optional<T> valor_;
  std::string error_;
};

}  // namespace tesmora
