/*
 * Helpers for the editing dialogs: they gather the names a function offers, validate a function's
 * working copy, rename calls across every block, replace a block by id, and pick defaults for a
 * new function or parameter. Each works on the vectors it is passed. Name comparisons between
 * functions ignore case, and a function being edited is matched to the stored list by id rather
 * than by name.
 */
#include "dialogos/edicion.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "expr/expresion.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {

// Names are appended in order of first appearance; blank pieces and exact duplicates are skipped,
// including ones already in `nombres`. For example, "a, b,,a" adds a and b.
void recoger_declarados(const ListaBloques& lista, std::vector<std::string>& nombres) {
  visitar_bloques(lista, [&nombres](const Bloque& b) {
    const auto* d = b.contenido.como<ContenidoBloque::Declarar>();
    if (!d) return;
    for (const std::string& pieza : dividir_por_comas(d->names)) {
      std::string nombre(texto::recortar(pieza));
      if (nombre.empty()) continue;
      if (std::find(nombres.begin(), nombres.end(), nombre) == nombres.end()) nombres.push_back(std::move(nombre));
    }
  });
}

// Parameters come first and are pushed unchecked, so a declared name equal to a parameter is not
// added again.
std::vector<std::string> nombres_de_funcion(const Funcion& funcion) {
  std::vector<std::string> nombres;
  for (const Param& p : funcion.params) nombres.push_back(p.name);
  recoger_declarados(funcion.body, nombres);
  return nombres;
}

// Only the first failure is returned, checked in this order: name, clash with another function,
// parameters, return variable.
std::optional<std::string> validar_funcion(const Funcion& copia, const std::vector<Funcion>& funciones) {
  if (!es_identificador(copia.name)) return "Nombre de función inválido";
  const std::string minusculas = texto::minusculas(copia.name);
  for (const Funcion& f : funciones) {
    // The copy's own entry is skipped by id, so an unchanged name or a change of case alone is no
    // clash.
    if (f.id != copia.id && texto::minusculas(f.name) == minusculas) return "Ya existe una función con ese nombre";
  }
  for (const Param& p : copia.params) {
    if (!es_identificador(p.name)) return "Hay un parámetro con nombre inválido";
  }
  // A return variable is required only when the return type is not Ninguno.
  if (copia.returnType != TipoRetorno::Ninguno && !es_identificador(copia.returnVar)) {
    return "Indique la variable que se retorna";
  }
  return std::nullopt;
}

// Rewrites calls from `antes` to `despues` inside every expression field of the block's kind and
// in its breakpoint condition. Other kinds have only their condition touched.
void RenombrarLlamadas::operator()(Bloque& bloque) const {
  const auto en = [this](std::string& t) { t = renombrar_llamadas_en(t, antes, despues); };
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ContenidoBloque::Declarar>) {
          en(c.size);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Asignar>) {
          en(c.target);
          en(c.expr);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Entrada>) {
          en(c.target);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Salida>) {
          en(c.expr);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Si> || std::is_same_v<T, ContenidoBloque::Mientras> ||
                             std::is_same_v<T, ContenidoBloque::HacerMientras>) {
          en(c.cond);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Para>) {
          en(c.from);
          en(c.to);
          en(c.step);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Llamar>) {
          // The name is read trimmed, as validation and the run read it.
          if (texto::minusculas(texto::recortar(c.name)) == texto::minusculas(antes)) c.name = despues;
          en(c.args);
        }
      },
      bloque.contenido.v);
  // This runs for every kind, including those with no expression field.
  en(bloque.breakpointCondition);
}

void renombrar_llamadas(std::vector<Funcion>& funciones, const std::string& antes, const std::string& despues) {
  const RenombrarLlamadas visitante{antes, despues};
  // The visitor is applied to the whole body of each function, nested blocks included.
  for (Funcion& f : funciones) visitar_bloques_mut(f.body, visitante);
}

// Returns false and leaves `funciones` unchanged when no function holds a block with that id.
bool reemplazar_bloque(Bloque bloque, std::vector<Funcion>& funciones) {
  Bloque* destino = buscar_bloque_en_funciones_mut(funciones, bloque.id);
  if (!destino) return false;
  *destino = std::move(bloque);
  return true;
}

std::string nombre_funcion_nueva(const std::vector<Funcion>& funciones) {
  // Finds the first unused FuncionN, compared without case. With Funcion1 and funcion2 present, it
  // returns Funcion3. The loop ends because the list is finite.
  for (unsigned n = 1;; ++n) {
    std::string nombre = "Funcion" + std::to_string(n);
    const std::string buscado = texto::minusculas(nombre);
    const bool usado = std::any_of(funciones.begin(), funciones.end(),
                                   [&](const Funcion& f) { return texto::minusculas(f.name) == buscado; });
    if (!usado) return nombre;
  }
}

Param parametro_nuevo(const std::vector<Param>& params) {
  // The name is p plus the count plus one; with two parameters it is p3.
  return Param{"p" + std::to_string(params.size() + 1), TipoDato::Entero, false};
}

void anadir_nombre(std::string& texto, std::string_view nombre) {
  // A space separates the name from earlier text unless the text is empty or already ends in one.
  // For example, "a+" becomes "a+ x", and "" becomes "x".
  if (!texto.empty() && texto.back() != ' ') texto += ' ';
  texto += nombre;
}

}  // namespace tesmora
