/*
 * Implements the run's values: shared texts that count their characters lazily and build their
 * quoted form and a sparse byte-offset index on demand, and arrays split into pieces of TROZO
 * slots that are shared copy-on-write with stop snapshots. It also holds integer and real
 * arithmetic with saturating conversion, how reals are written as text, type conversion on
 * assignment and the reading of typed console answers. Memory for piece copies that snapshots
 * still see is taken from CuentaMemoria before an array changes.
 */
#include "interprete/valor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "expr/numero.hpp"
#include "interprete/memoria.hpp"
#include "texto/texto.hpp"

namespace tesmora {

std::size_t TextoCompartido::letras() const {
  // SIN_CONTAR marks a count not made yet. Two threads may both count, but each stores the same
  // number, so relaxed order is enough.
  std::size_t n = letras_.load(std::memory_order_relaxed);
  if (n == SIN_CONTAR) {
    n = texto::contar(s_);
    letras_.store(n, std::memory_order_relaxed);
  }
  return n;
}

const std::string& TextoCompartido::citado() const {
  // call_once builds the quoted form a single time even when several threads ask for it at once.
  std::call_once(citado_hecho_, [this] {
    std::string r;
    r.reserve(s_.size() + 2);
    r += '"';
    r += s_;
    r += '"';
    citado_ = std::move(r);
  });
  return citado_;
}

TextoCompartido::~TextoCompartido() {
  // The bytes this text was counted for are added to the run's devueltos_ atomic, and the next
  // tomar on the interpreter thread takes them off usados_.
  if (devolver_a_) devolver_a_->fetch_add(contados_, std::memory_order_relaxed);
}

std::size_t TextoCompartido::bytes_indice() const {
  // An index is needed only when some character takes more than one byte. It holds one offset for
  // every PASO_INDICE characters plus one, as size_t values.
  if (indexado_ || letras() == s_.size()) return 0;
  return (letras() / PASO_INDICE + 1) * sizeof(std::size_t);
}

void TextoCompartido::hacer_indice() const {
  if (bytes_indice() == 0) return;
  indice_.reserve(letras() / PASO_INDICE + 1);
  std::size_t p = 0;
  // Records the byte offset of characters 0, PASO_INDICE, 2·PASO_INDICE and so on, walking one
  // character at a time with texto::siguiente.
  for (std::size_t i = 0; p < s_.size(); ++i) {
    if (i % PASO_INDICE == 0) indice_.push_back(p);
    texto::siguiente(s_, p);
  }
  indexado_ = true;
}

std::size_t TextoCompartido::desplazamiento(std::size_t i) const {
  // A position at or past the end gives the text's size, so desde + cuantos equal to letras() ends
  // the substring at the last byte. Otherwise the walk starts at the nearest indexed offset and
  // takes i % PASO_INDICE more characters.
  if (i >= letras()) return s_.size();
  std::size_t p = indice_[i / PASO_INDICE];
  for (std::size_t k = i % PASO_INDICE; k > 0; --k) texto::siguiente(s_, p);
  return p;
}

std::string TextoCompartido::subcadena(std::size_t desde, std::size_t cuantos) const {
  // Works in characters, not bytes. A start at or past the end gives an empty text, and the length
  // is clipped: with 5 characters, desde 3 and cuantos 10 give 2 characters.
  const std::size_t n = letras();
  if (desde >= n) return {};
  cuantos = std::min(cuantos, n - desde);
  // One byte per character (invalid bytes also read as one character each).
  if (n == s_.size()) return s_.substr(desde, cuantos);
  hacer_indice();
  const std::size_t inicio = desplazamiento(desde);
  return s_.substr(inicio, desplazamiento(desde + cuantos) - inicio);
}

std::size_t Valor::letras() const {
  // Only a text (alternative 2) has characters; numbers and logical values give 0.
  const Texto* t = std::get_if<2>(&v);
  return t ? (*t)->letras() : 0;
}

namespace {

using Trozo = ElementosVisibles::Trozo;
constexpr std::size_t TROZO = ElementosVisibles::TROZO;

// The number of elements of piece k of an array of n.
std::size_t largo_trozo(std::size_t n, std::size_t k) { return std::min(TROZO, n - k * TROZO); }

}  // namespace

// Moves the values into pieces of TROZO; only the last piece may be shorter, and an empty vector
// gives an empty list.
ElementosVisibles::ElementosVisibles(std::vector<std::optional<Valor>> valores) : n_(valores.size()) {
  auto lista = std::make_shared<Lista>();
  for (std::size_t k = 0; k * TROZO < n_; ++k) {
    auto trozo = std::make_shared<Trozo>();
    trozo->reserve(largo_trozo(n_, k));
    for (std::size_t i = k * TROZO; i < n_ && i < (k + 1) * TROZO; ++i) trozo->push_back(std::move(valores[i]));
    lista->push_back(std::move(trozo));
  }
  lista_ = std::move(lista);
}

std::optional<std::string> ElementosVisibles::operator[](std::size_t i) const {
  const std::optional<Valor>& x = valor(i);
  if (!x) return std::nullopt;
  return x->texto_depuracion();
}

std::vector<std::optional<std::string>> ElementosVisibles::textos() const {
  std::vector<std::optional<std::string>> r;
  r.reserve(n_);
  for (std::size_t i = 0; i < n_; ++i) r.push_back((*this)[i]);
  return r;
}

bool operator==(const ElementosVisibles& a, const ElementosVisibles& b) {
  // Compared piece by piece only when the lists differ; a piece shared by both sides is skipped by
  // its address before its contents are compared.
  if (a.n_ != b.n_) return false;
  if (a.lista_ == b.lista_) return true;
  for (std::size_t k = 0; k < a.lista_->size(); ++k) {
    const Trozo& x = *(*a.lista_)[k];
    const Trozo& y = *(*b.lista_)[k];
    if (&x != &y && x != y) return false;
  }
  return true;
}

Elementos::Elementos(std::size_t n) : n_(n) {
  // Every piece starts as one shared piece without values: an array costs its
  // slots only where it is written.
  const std::size_t trozos = (n + TROZO - 1) / TROZO;
  lista_ = std::make_shared<Lista>();
  lista_->reserve(trozos);
  std::shared_ptr<const Trozo> vacio;
  for (std::size_t k = 0; k < trozos; ++k) {
    const std::size_t largo = largo_trozo(n, k);
    // A new empty piece is made only when the length changes. With n = 2·TROZO + 5 there are 3
    // pieces: the first two share one full-length empty piece and the last gets its own piece of
    // 5.
    if (!vacio || vacio->size() != largo) vacio = std::make_shared<const Trozo>(largo);
    lista_->push_back(vacio);
  }
  // No mark equals the count yet: every piece is copied before its first change.
  marcas_.assign(trozos, SIN_DUENO);
}

namespace {

// What a piece holds of its own: its slots. Its texts are shared with the
// piece's copies and counted by themselves (CuentaMemoria::contar).
std::size_t bytes_trozo(const Trozo& t) { return t.size() * sizeof(std::optional<Valor>); }

// The list's own bytes are its piece pointers, not the pieces themselves.
std::size_t bytes_lista(const ElementosVisibles::Lista& l) { return l.size() * sizeof(l[0]); }

}  // namespace

std::optional<Valor> Elementos::poner(std::size_t i, std::optional<Valor> x, CuentaMemoria* cuenta) {
  const std::size_t k = i / TROZO;
  // marcas_[k] equals instantaneas_ only when this array copied piece k after the latest snapshot.
  // Otherwise a snapshot, or the shared empty piece, may still hold it, so it must be copied
  // before it is written.
  const bool copia_trozo = marcas_[k] != instantaneas_;
  const std::size_t bytes_lista_vista = cuenta && lista_vista_ ? bytes_lista(*lista_) : 0;
  const std::size_t bytes_trozo_visto = cuenta && visto(k) ? bytes_trozo(*(*lista_)[k]) : 0;
  // All bytes are taken before anything changes, so a failing tomar leaves the array untouched.
  if (cuenta) cuenta->tomar(bytes_lista_vista + bytes_trozo_visto);
  if (lista_vista_) {
    std::weak_ptr<const void> vieja = lista_;
    lista_ = std::make_shared<Lista>(*lista_);
    lista_vista_ = false;
    // The old list stays counted through a weak pointer, for as long as a snapshot keeps it alive.
    if (bytes_lista_vista > 0) cuenta->retener_tomados(std::move(vieja), bytes_lista_vista);
  }
  std::shared_ptr<const Trozo>& trozo = (*lista_)[k];
  if (copia_trozo) {
    std::weak_ptr<const void> viejo = trozo;
    trozo = std::make_shared<const Trozo>(*trozo);
    if (bytes_trozo_visto > 0) cuenta->retener_tomados(std::move(viejo), bytes_trozo_visto);
    marcas_[k] = instantaneas_;
  }
  // Made by this array above and seen by no snapshot since.
  auto& elemento = const_cast<Trozo&>(*trozo)[i % TROZO];
  // The swap leaves the previous content in x, which is returned to the caller.
  std::swap(elemento, x);
  return x;
}

void Elementos::retener_vistos(CuentaMemoria& cuenta) const {
  // With no snapshot ever taken, nothing can outlive the array.
  if (instantaneas_ == 0) return;
  if (lista_vista_) cuenta.retener(std::weak_ptr<const Lista>(lista_), bytes_lista(*lista_));
  for (std::size_t k = 0; k < marcas_.size(); ++k) {
    if (visto(k)) cuenta.retener(std::weak_ptr<const Trozo>((*lista_)[k]), bytes_trozo(*(*lista_)[k]));
  }
}

ElementosVisibles Elementos::instantanea() {
  // Snapshots taken in a row without a change share one list and one count. Raising instantaneas_
  // makes every mark stale, so the next write to any piece copies it first.
  if (!lista_vista_) {
    lista_vista_ = true;
    ++instantaneas_;
  }
  return ElementosVisibles(lista_, n_);
}

double Valor::a_real() const {
  // Values that are not numbers read as 0.
  if (const auto* e = como_entero()) return static_cast<double>(*e);
  if (const auto* r = como_real()) return *r;
  return 0;
}

std::string Valor::a_texto() const {
  switch (v.index()) {
    // Alternatives in order: integer, real, text, logical.
    case 0: return std::to_string(std::get<0>(v));
    case 1: return real_a_texto(std::get<1>(v));
    case 2: return std::get<2>(v)->bytes();
    default: return std::get<3>(v) ? "Verdadero" : "Falso";
  }
}

bool operator==(const Valor& a, const Valor& b) {
  if (a.v.index() != b.v.index()) return false;
  // Texts are equal by their bytes, even when they are different shared objects.
  if (const std::string* x = a.como_cadena()) return *x == *b.como_cadena();
  return a.v == b.v;
}

std::string Valor::texto_depuracion() const {
  if (const auto* s = como_cadena()) {
    std::string r;
    r.reserve(s->size() + 2);
    r += '"';
    r += *s;
    r += '"';
    return r;
  }
  return a_texto();
}

std::int64_t real_a_entero(double x) {
  constexpr double limite = 9223372036854775808.0;  // 2^63
  // NaN gives 0 and values out of range saturate. For example, 1e19 gives INT64_MAX and -2.7 gives
  // -2.
  if (std::isnan(x)) return 0;
  if (x >= limite) return std::numeric_limits<std::int64_t>::max();
  if (x <= -limite) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);  // in range: truncates toward zero
}

std::int64_t negar_entero(std::int64_t x) {
  // The negation goes through unsigned arithmetic, so it wraps instead of overflowing: INT64_MIN
  // gives INT64_MIN.
  return static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(x));
}

std::int64_t abs_entero(std::int64_t x) { return x < 0 ? negar_entero(x) : x; }

Resultado<Valor> operar_aritmetica(Operador op, const Valor& a, const Valor& b) {
  if (!a.es_numero() || !b.es_numero()) {
    return ErrorTexto{"El operador '" + std::string(simbolo(op)) + "' requiere números (se obtuvo " +
                      std::string(nombre_tipo_dato(a.tipo())) + " y " + std::string(nombre_tipo_dato(b.tipo())) +
                      ")"};
  }
  // Both operands go through double. An integer result is converted back with saturation, so 7 + 2
  // gives the integer 9.
  const bool enteros = a.como_entero() && b.como_entero();
  const double x = a.a_real();
  const double y = b.a_real();
  auto numero = [&](double r) { return enteros ? Valor::entero(real_a_entero(r)) : Valor::real(r); };
  switch (op) {
    case Operador::Suma: return numero(x + y);
    case Operador::Resta: return numero(x - y);
    case Operador::Multiplicacion: return numero(x * y);
    case Operador::Division:
      if (y == 0) return ErrorTexto{"División entre cero"};
      // / always gives a real: 7 / 2 gives 3.5.
      return Valor::real(x / y);
    case Operador::DivisionEntera:
      if (y == 0) return ErrorTexto{"División entre cero"};
      // Truncates toward zero: -7 div 2 gives -3.
      return Valor::entero(real_a_entero(std::trunc(x / y)));
    case Operador::Modulo:
      if (y == 0) return ErrorTexto{"Módulo entre cero"};
      // fmod takes the sign of the dividend: -7 mod 2 gives -1.
      return numero(std::fmod(x, y));
    case Operador::Potencia: {
      const double r = std::pow(x, y);
      // The result stays integer only with a non-negative exponent: 2^3 gives 8, while 2^-1 gives
      // the real 0.5.
      return enteros && y >= 0 ? Valor::entero(real_a_entero(r)) : Valor::real(r);
    }
    default: return ErrorTexto{"Operador desconocido"};
  }
}

namespace {

std::string fijo(double x, int decimales) {
  char buf[400];  // the largest double in fixed notation takes 309 digits
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimales);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string real_a_texto(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinito" : "-Infinito";
  // Whole values under 1e15 keep one decimal, so 3 gives "3.0". Other values get 10 decimals with
  // the trailing zeros and the dot cut: 0.25 gives "0.2500000000" and then "0.25"; 1e20 ends as
  // "100000000000000000000".
  if (x == std::trunc(x) && std::fabs(x) < 1e15) return fijo(x, 1);
  std::string t = fijo(x, 10);
  t.erase(t.find_last_not_of('0') + 1);
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string real_a_texto_compacto(double x) {
  // A whole real is written as an integer: 3.0 gives "3". For infinities and NaN the difference is
  // NaN, which is not 0, so they take real_a_texto's wording.
  if (x - std::trunc(x) == 0) return std::to_string(real_a_entero(x));
  return real_a_texto(x);
}

Resultado<Valor> convertir_a_tipo(const Valor& valor, TipoDato tipo, std::string_view destino) {
  // Same type is returned unchanged, and an integer widens to a real. A real becomes an integer
  // only when it is whole: 4.0 gives 4, while 4.5 is refused.
  if (valor.tipo() == tipo) return valor;
  if (const auto* e = valor.como_entero(); e && tipo == TipoDato::Real) return Valor::real(static_cast<double>(*e));
  if (const auto* r = valor.como_real(); r && tipo == TipoDato::Entero) {
    if (*r - std::trunc(*r) == 0) return Valor::entero(real_a_entero(*r));
    return ErrorTexto{"No se puede asignar el Real " + real_a_texto(*r) + " a " + std::string(destino) +
                      " (Entero). Usa int() o round() para convertir."};
  }
  return ErrorTexto{"Tipo incompatible: no se puede asignar " + std::string(nombre_tipo_dato(valor.tipo())) + " a " +
                    std::string(destino) + " (" + std::string(nombre_tipo_dato(tipo)) + ")"};
}

Resultado<Valor> interpretar_entrada(std::string_view respuesta, TipoDato tipo) {
  // A text answer is kept exactly as typed. The other types are trimmed first.
  if (tipo == TipoDato::Cadena) return Valor::cadena(std::string(respuesta));
  const std::string_view t = texto::recortar(respuesta);
  switch (tipo) {
    case TipoDato::Entero:
      if (const auto e = leer_entero(t)) return Valor::entero(*e);
      return ErrorTexto{"Se esperaba un número Entero (ej. 42)"};
    case TipoDato::Real: {
      std::string con_punto(t);
      // A decimal comma is accepted: "3,14" reads as 3.14.
      for (char& c : con_punto)
        if (c == ',') c = '.';
      if (const auto r = leer_real(con_punto)) return Valor::real(*r);
      return ErrorTexto{"Se esperaba un número Real (ej. 3.14)"};
    }
    default: {
      // Matched in lower case, so "SÍ" and "Verdadero" are both accepted.
      const std::string p = texto::minusculas(t);
      for (const char* s : {"1", "v", "si", "sí", "true", "verdadero"})
        if (p == s) return Valor::logico(true);
      for (const char* s : {"0", "f", "no", "false", "falso"})
        if (p == s) return Valor::logico(false);
      return ErrorTexto{"Se esperaba un valor Lógico (Verdadero / Falso)"};
    }
  }
}

}  // namespace tesmora
