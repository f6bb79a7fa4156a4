#pragma once
// Run-time values of the flowchart language and every conversion between
// values and texts, plus the integer helpers that keep arithmetic free of
// undefined behaviour (saturation and wrap-around done explicitly).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expr/expresion.hpp"
#include "modelo/programa.hpp"
#include "modelo/resultado.hpp"

namespace tesmora {

class CuentaMemoria;

// The characters of a Cadena, shared by every value that holds them, with
// their count of characters (code points), counted once when first asked.
class TextoCompartido {
 public:
  explicit TextoCompartido(std::string s) : s_(std::move(s)) {}
  // Gives back what a run counted of it (see CuentaMemoria::contar).
  ~TextoCompartido();
  TextoCompartido(const TextoCompartido&) = delete;
  TextoCompartido& operator=(const TextoCompartido&) = delete;

  const std::string& bytes() const { return s_; }
  std::size_t letras() const;
  // The text between double quotes, as the trace and the variables panel show
  // it: made once, when first asked for (from any thread).
  const std::string& citado() const;

  // Characters [desde, desde + cuantos) of the text, clamped to it. Reading at
  // any position costs about what it costs at the start: a text of one byte
  // per character is read directly; any other is read through an index of
  // where every PASO_INDICE-th character starts, made on the first such read.
  // Reading by position and the index belong to one thread at a time (the
  // run's).
  std::string subcadena(std::size_t desde, std::size_t cuantos) const;
  // The bytes the index would take: 0 once it is made or when the text needs none.
  std::size_t bytes_indice() const;
  void hacer_indice() const;

 private:
  friend class CuentaMemoria;
  static constexpr std::size_t SIN_CONTAR = static_cast<std::size_t>(-1);
  static constexpr std::size_t PASO_INDICE = 64;
  // Byte offset of character `i`, i <= letras(), on a text with an index.
  std::size_t desplazamiento(std::size_t i) const;

  std::string s_;
  mutable std::atomic<std::size_t> letras_{SIN_CONTAR};
  mutable std::once_flag citado_hecho_;
  mutable std::string citado_;
  mutable std::vector<std::size_t> indice_;
  mutable bool indexado_ = false;
  // Set by the run that counted the text, on its thread while it holds the
  // text; read when the last holder (on any thread) lets go of it.
  mutable std::shared_ptr<std::atomic<std::size_t>> devolver_a_;
  mutable std::size_t contados_ = 0;
};

// One value. The alternatives are in TipoDato order (Entero, Real, Cadena,
// Logico), so tipo() is the variant's index. A text is immutable and shared:
// copying a value (into a variable, a trace record, an argument, a snapshot)
// never copies its characters.
struct Valor {
  using Texto = std::shared_ptr<const TextoCompartido>;
  using Variante = std::variant<std::int64_t, double, Texto, bool>;
  Variante v;

  static Valor entero(std::int64_t x) { return Valor{Variante(std::in_place_index<0>, x)}; }
  static Valor real(double x) { return Valor{Variante(std::in_place_index<1>, x)}; }
  static Valor cadena(std::string s) {
    return Valor{Variante(std::in_place_index<2>, std::make_shared<const TextoCompartido>(std::move(s)))};
  }
  static Valor logico(bool b) { return Valor{Variante(std::in_place_index<3>, b)}; }

  TipoDato tipo() const { return static_cast<TipoDato>(v.index()); }
  bool es_numero() const { return v.index() <= 1; }

  const std::int64_t* como_entero() const { return std::get_if<0>(&v); }
  const double* como_real() const { return std::get_if<1>(&v); }
  const std::string* como_cadena() const {
    const Texto* t = std::get_if<2>(&v);
    return t ? &(*t)->bytes() : nullptr;
  }
  const bool* como_logico() const { return std::get_if<3>(&v); }
  // The shared text of a Cadena, or null.
  const TextoCompartido* como_texto() const {
    const Texto* t = std::get_if<2>(&v);
    return t ? t->get() : nullptr;
  }
  // The characters (code points) of a Cadena, counted once per text; 0 for other types.
  std::size_t letras() const;

  // The value of an Entero or Real as a float (an Entero goes to the nearest
  // float); 0 for other types.
  double a_real() const;

  // Console text: Real via real_a_texto, Logico "Verdadero"/"Falso".
  std::string a_texto() const;
  // Trace, variables panel and messages: as a_texto, a Cadena in double quotes.
  std::string texto_depuracion() const;

  // Same type and same contents (texts compared by their characters).
  friend bool operator==(const Valor& a, const Valor& b);
};

// A snapshot of an array's elements for the driver: it shares the pieces of
// the live array as they were when it was taken (see Elementos) and never
// changes, so another thread may read it while the run goes on. Element texts
// are made only for the elements asked for.
class ElementosVisibles {
 public:
  using Trozo = std::vector<std::optional<Valor>>;
  using Lista = std::vector<std::shared_ptr<const Trozo>>;
  static constexpr std::size_t TROZO = 1024;   // elements per piece

  ElementosVisibles() = default;
  // A snapshot of these values (for drivers and tests that build one).
  ElementosVisibles(std::vector<std::optional<Valor>> valores);
  ElementosVisibles(std::shared_ptr<const Lista> lista, std::size_t n) : lista_(std::move(lista)), n_(n) {}

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const std::optional<Valor>& valor(std::size_t i) const { return (*(*lista_)[i / TROZO])[i % TROZO]; }
  bool tiene_valor(std::size_t i) const { return valor(i).has_value(); }
  // Valor::texto_depuracion of element i, or none when it has no value.
  std::optional<std::string> operator[](std::size_t i) const;
  // The text of every element, in order.
  std::vector<std::optional<std::string>> textos() const;
  // Whether both share the same pieces (then they are equal without looking).
  bool mismas_piezas(const ElementosVisibles& o) const { return lista_ == o.lista_ && n_ == o.n_; }

  friend bool operator==(const ElementosVisibles& a, const ElementosVisibles& b);

 private:
  std::shared_ptr<const Lista> lista_;
  std::size_t n_ = 0;
};

// The elements of an array on the interpreter thread, kept in pieces of
// ElementosVisibles::TROZO elements. A snapshot shares the pieces and their
// list as they are; a later change copies only the list (once per snapshot)
// and the piece it touches, so a stop costs the same whatever the size of the
// arrays that did not change. A piece is changed in place only while no
// snapshot has seen it: that is known from the number of snapshots taken, never
// from the reference counts another thread moves.
class Elementos {
 public:
  explicit Elementos(std::size_t n);

  std::size_t size() const { return n_; }
  const std::optional<Valor>& operator[](std::size_t i) const {
    return (*(*lista_)[i / ElementosVisibles::TROZO])[i % ElementosVisibles::TROZO];
  }
  // Puts x at i and gives back what was there. A piece or list it has to copy
  // because a snapshot may still hold it stays alive with that snapshot: with
  // `cuenta`, the original is counted there until the snapshot lets go of it
  // (taken before anything changes, so a passed budget changes nothing).
  std::optional<Valor> poner(std::size_t i, std::optional<Valor> x, CuentaMemoria* cuenta = nullptr);
  // For an array the run lets go of: counts in `cuenta` the pieces and list
  // that snapshots may still hold, for as long as they hold them.
  void retener_vistos(CuentaMemoria& cuenta) const;
  // A snapshot of the elements as they are now.
  ElementosVisibles instantanea();

 private:
  using Lista = ElementosVisibles::Lista;
  std::shared_ptr<Lista> lista_;
  // By piece: the snapshot count when it became this array's own; a piece
  // whose mark differs from instantaneas_ may be seen by a snapshot, unless it
  // is still the shared empty piece (SIN_DUENO).
  static constexpr std::uint64_t SIN_DUENO = static_cast<std::uint64_t>(-1);
  bool visto(std::size_t k) const { return marcas_[k] != instantaneas_ && marcas_[k] != SIN_DUENO; }
  std::vector<std::uint64_t> marcas_;
  std::uint64_t instantaneas_ = 0;
  bool lista_vista_ = false;
  std::size_t n_ = 0;
};

// What a variable holds once it has a value: a scalar, or a shared array.
// Copying a Dato (clone) duplicates a scalar and shares an array.
struct Dato {
  using Arreglo = std::shared_ptr<Elementos>;
  std::variant<Valor, Arreglo> v;

  static Dato escalar(Valor x) { return Dato{std::move(x)}; }
  // A new array of n elements, all without a value.
  static Dato arreglo(std::size_t n) { return Dato{std::make_shared<Elementos>(n)}; }

  bool es_arreglo() const { return v.index() == 1; }
  Valor* como_escalar() { return std::get_if<0>(&v); }
  const Valor* como_escalar() const { return std::get_if<0>(&v); }
  Elementos* como_arreglo() { return es_arreglo() ? std::get<1>(v).get() : nullptr; }
  const Elementos* como_arreglo() const { return es_arreglo() ? std::get<1>(v).get() : nullptr; }

  Dato clone() const { return *this; }
};

// --- Numbers ---------------------------------------------------------------

// Truncates toward zero and saturates at the 64-bit limits; NaN gives 0.
std::int64_t real_a_entero(double x);
// -x with wrap-around: the most negative integer stays as it is.
std::int64_t negar_entero(std::int64_t x);
// |x|; the most negative integer stays as it is.
std::int64_t abs_entero(std::int64_t x);

// The arithmetic operators (Suma, Resta, Multiplicacion, Division,
// DivisionEntera, Modulo, Potencia) on two numbers. Computed in floating
// point; an Entero result saturates. Errors: "División entre cero",
// "Módulo entre cero", and "El operador '{}' requiere números (se obtuvo {} y {})"
// when an operand is not a number (a Cadena operand of "+" is concatenation,
// which the caller handles before calling this).
Resultado<Valor> operar_aritmetica(Operador op, const Valor& a, const Valor& b);

// --- Texts -----------------------------------------------------------------

// 5.0, 0.3333333333, 1000000000000000, "NaN", "Infinito", "-Infinito".
std::string real_a_texto(double x);
// An integral value as an Entero prints (10, -3); otherwise real_a_texto.
std::string real_a_texto_compacto(double x);

// Fits a value to the type of whatever receives it; `destino` names it for
// messages ("'x'", "'a[2]'", "el parámetro 'n'", ...).
Resultado<Valor> convertir_a_tipo(const Valor& valor, TipoDato tipo, std::string_view destino);

// Reads a typed answer as a value of the requested type.
Resultado<Valor> interpretar_entrada(std::string_view respuesta, TipoDato tipo);

}  // namespace tesmora
