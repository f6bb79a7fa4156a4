#pragma once
// A value or a Spanish error text: what every parse and conversion returns.
#include <string>
#include <utility>
#include <variant>

namespace tesmora {

// The error side of a Resultado. Converts to any Resultado<T>, so an error can
// be passed up unchanged: `if (!r) return ErrorTexto{r.error()};`.
struct ErrorTexto {
  std::string mensaje;
};

template <typename T>
class Resultado {
 public:
  Resultado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
  Resultado(ErrorTexto e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valor() & { return std::get<0>(v_); }
  const T& valor() const& { return std::get<0>(v_); }
  T&& valor() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }

  // The message; only valid when !ok().
  const std::string& error() const { return std::get<1>(v_).mensaje; }

 private:
  std::variant<T, ErrorTexto> v_;
};

}  // namespace tesmora
