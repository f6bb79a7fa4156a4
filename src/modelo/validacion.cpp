/*
 * Checks a program one block at a time and gives each faulty block a single Spanish message.
 * validar_programa visits every block of every function through visitar_bloques and passes each
 * one to registrar_error_bloque, which calls validar_bloque and stores the message under the block
 * id. validar_bloque chooses its checks by the kind of block content. Expression fields go through
 * validar_expresion, and con_etiqueta prefixes the field name to any failure. Assignment and input
 * targets go through validar_destino, which parses the text and accepts only a variable or an
 * index on a variable.
 */
#include "modelo/validacion.hpp"

#include <type_traits>

#include "expr/expresion.hpp"
#include "modelo/arbol.hpp"
#include "texto/texto.hpp"

namespace tesmora {
namespace {

// Only a failure gets the field label. A valid expression still returns nullopt.
std::optional<std::string> con_etiqueta(std::string_view etiqueta, std::string_view expresion) {
  if (auto e = validar_expresion(expresion)) return prefijar_error(etiqueta, *e);
  return std::nullopt;
}

}  // namespace

std::string prefijar_error(std::string_view etiqueta, std::string_view mensaje) {
  return std::string(etiqueta) + ": " + std::string(mensaje);
}

std::optional<std::string> validar_destino(std::string_view destino) {
  if (texto::en_blanco(destino)) return "Falta la variable destino";
  auto r = analizar_expresion(destino);
  // A parse error is passed up as the parser wrote it, with no field label.
  if (!r) return r.error();
  if (r->es<Expresion::Variable>()) return std::nullopt;
  // An index is accepted only when its base is itself a plain variable. Any other base falls
  // through to the message below.
  if (const auto* i = r->como<Expresion::Indice>(); i && i->base->es<Expresion::Variable>()) return std::nullopt;
  return "El destino debe ser una variable o arreglo[i]";
}

std::optional<std::string> validar_bloque(const Bloque& bloque, const std::vector<Funcion>& funciones) {
  return std::visit(
      [&](const auto& c) -> std::optional<std::string> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ContenidoBloque::Declarar>) {
          if (texto::en_blanco(c.names)) return "Falta el nombre de la variable";
          // The names are split at commas and each piece is trimmed, so "a, b" checks "a" and then
          // "b". The first invalid name is the one reported.
          for (const std::string& pieza : dividir_por_comas(c.names)) {
            const std::string_view nombre = texto::recortar(pieza);
            if (!es_identificador(nombre)) return "Nombre inválido: '" + std::string(nombre) + "'";
          }
          // The size expression is checked only for arrays. A scalar declaration ignores that
          // field.
          if (c.isArray) return con_etiqueta("Tamaño", c.size);
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Asignar>) {
          if (auto e = validar_destino(c.target)) return e;
          return con_etiqueta("Expresión", c.expr);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Entrada>) {
          return validar_destino(c.target);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Salida>) {
          return con_etiqueta("Expresión", c.expr);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Si> || std::is_same_v<T, ContenidoBloque::Mientras> ||
                             std::is_same_v<T, ContenidoBloque::HacerMientras>) {
          return con_etiqueta("Condición", c.cond);
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Para>) {
          // The control variable is trimmed before the identifier check, so surrounding spaces are
          // allowed.
          if (!es_identificador(texto::recortar(c.variable))) return "Falta la variable de control";
          if (auto e = con_etiqueta("Desde", c.from)) return e;
          if (auto e = con_etiqueta("Hasta", c.to)) return e;
          // A blank step is checked as "1", so an omitted step never fails.
          return con_etiqueta("Paso", texto::en_blanco(c.step) ? std::string_view("1") : std::string_view(c.step));
        } else if constexpr (std::is_same_v<T, ContenidoBloque::Llamar>) {
          // The lookup comes first, so the blank-name message is given only when no function is
          // found for that name.
          const Funcion* f = buscar_funcion(funciones, c.name);
          if (!f) {
            if (texto::en_blanco(c.name)) return "Falta el nombre de la función";
            return "La función '" + c.name + "' no existe";
          }
          // When arguments are present, each comma-separated piece gets only a syntax check, with
          // no field label.
          if (!texto::en_blanco(c.args)) {
            for (const std::string& pieza : dividir_por_comas(c.args))
              if (auto e = validar_expresion(pieza)) return e;
            return std::nullopt;
          }
          // For example, a call with blank arguments to a function with two parameters gives
          // "Faltan 2 argumento(s)".
          if (!f->params.empty()) return "Faltan " + std::to_string(f->params.size()) + " argumento(s)";
          return std::nullopt;
        } else {
          return std::nullopt;  // a comment is never checked
        }
      },
      bloque.contenido.v);
}

void registrar_error_bloque(const std::vector<Funcion>& funciones, ErroresValidacion& errores, const Bloque& bloque) {
  // operator[] assigns, so a second call for the same block id replaces the earlier message.
  if (auto e = validar_bloque(bloque, funciones)) errores[bloque.id] = std::move(*e);
}

ErroresValidacion validar_programa(const Programa& programa) {
  ErroresValidacion errores;
  for (const Funcion& f : programa.functions)
    visitar_bloques(f.body, [&](const Bloque& b) { registrar_error_bloque(programa.functions, errores, b); });
  return errores;
}

}  // namespace tesmora
