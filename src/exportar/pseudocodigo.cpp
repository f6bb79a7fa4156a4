/*
 * Turns a program into Spanish pseudocode text. The first function becomes the Algoritmo, named
 * after the title, and every other function becomes a Funcion with its parameters.
 * pseudocodigo_bloques and linea_de_bloque call each other, and each nested body goes one level
 * deeper. The lines are joined with '\n' and a blank line follows each function, so a non-empty
 * result ends with a newline; a program with no functions gives "".
 */
#include "exportar/pseudocodigo.hpp"

#include "expr/expresion.hpp"
#include "lienzo/disposicion.hpp"
#include "texto/texto.hpp"

namespace tesmora {

namespace {

// Four spaces per level; negative levels give no indentation.
std::string sangria(int nivel) { return std::string(static_cast<std::size_t>(nivel > 0 ? nivel : 0) * 4, ' '); }

// The title's words joined with "_", or "Main" when it has none.
std::string nombre_algoritmo(std::string_view titulo) {
  // Runs of spaces become one "_" and leading spaces add none, so "Mayor de tres" becomes
  // "Mayor_de_tres". Each code point's bytes are copied as they are, so accented letters are kept.
  std::string r;
  bool en_palabra = false;
  for (std::size_t p = 0; p < titulo.size();) {
    const std::size_t inicio = p;
    const char32_t c = texto::siguiente(titulo, p);
    if (texto::es_espacio(c)) {
      en_palabra = false;
      continue;
    }
    if (!en_palabra && !r.empty()) r += '_';
    en_palabra = true;
    r.append(titulo.substr(inicio, p - inicio));
  }
  return r.empty() ? std::string("Main") : r;
}

void linea_de_bloque(const Bloque& b, int nivel, std::vector<std::string>& lineas) {
  using C = ContenidoBloque;
  const std::string s = sangria(nivel);
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Declarar>) {
          const std::string tipo(nombre_tipo_dato(c.varType));
          // A scalar declaration keeps the names string as typed. The array form splits it on
          // commas and gives every name the same size, so "a, b" with size "n" gives "Dimension
          // a[n], b[n]".
          if (!c.isArray) {
            lineas.push_back(s + "Definir " + c.names + " Como " + tipo);
          } else {
            std::string items;
            for (const std::string& nombre : dividir_por_comas(c.names)) {
              if (!items.empty()) items += ", ";
              items += texto::recortar(nombre);
              items += "[" + c.size + "]";
            }
            lineas.push_back(s + "Dimension " + items + " Como " + tipo);
          }
        } else if constexpr (std::is_same_v<T, C::Asignar>) {
          lineas.push_back(s + c.target + " <- " + c.expr);
        } else if constexpr (std::is_same_v<T, C::Entrada>) {
          // With an empty prompt only the Leer line is written.
          if (!c.prompt.empty()) lineas.push_back(s + "Escribir \"" + c.prompt + "\"");
          lineas.push_back(s + "Leer " + c.target + (c.required ? "" : "   // opcional"));
        } else if constexpr (std::is_same_v<T, C::Salida>) {
          lineas.push_back(s + "Escribir " + c.expr + (c.newline ? "" : " Sin Saltar"));
        } else if constexpr (std::is_same_v<T, C::Si>) {
          lineas.push_back(s + "Si " + c.cond + " Entonces");
          pseudocodigo_bloques(c.yes, nivel + 1, lineas);
          // SiNo is written only when the else branch has blocks.
          if (!c.no.empty()) {
            lineas.push_back(s + "SiNo");
            pseudocodigo_bloques(c.no, nivel + 1, lineas);
          }
          lineas.push_back(s + "FinSi");
        } else if constexpr (std::is_same_v<T, C::Mientras>) {
          lineas.push_back(s + "Mientras " + c.cond + " Hacer");
          pseudocodigo_bloques(c.body, nivel + 1, lineas);
          lineas.push_back(s + "FinMientras");
        } else if constexpr (std::is_same_v<T, C::HacerMientras>) {
          lineas.push_back(s + "Repetir");
          pseudocodigo_bloques(c.body, nivel + 1, lineas);
          lineas.push_back(s + "Mientras Que " + c.cond);
        } else if constexpr (std::is_same_v<T, C::Para>) {
          std::string l = s + "Para " + c.variable + " <- " + c.from + " Hasta " + c.to;
          if (!paso_omitido(c.step)) l += " Con Paso " + c.step;
          lineas.push_back(l + " Hacer");
          pseudocodigo_bloques(c.body, nivel + 1, lineas);
          lineas.push_back(s + "FinPara");
        } else if constexpr (std::is_same_v<T, C::Llamar>) {
          lineas.push_back(s + c.name + "(" + c.args + ")");
        } else {
          lineas.push_back(s + "// " + c.text);
        }
      },
      b.contenido.v);
}

}  // namespace

void pseudocodigo_bloques(const ListaBloques& bloques, int nivel, std::vector<std::string>& lineas) {
  for (const Bloque& b : bloques) linea_de_bloque(b, nivel, lineas);
}

std::string pseudocodigo_programa(const Programa& programa) {
  std::vector<std::string> lineas;
  for (std::size_t i = 0; i < programa.functions.size(); ++i) {
    const Funcion& f = programa.functions[i];
    if (i == 0) {
      lineas.push_back("Algoritmo " + nombre_algoritmo(programa.title));
      pseudocodigo_bloques(f.body, 1, lineas);
      lineas.push_back("FinAlgoritmo");
    } else {
      // A function with a return type is headed by its return variable, as in "r <- Factorial";
      // array parameters get "[]".
      std::string cabeza = f.returnType == TipoRetorno::Ninguno ? f.name : f.returnVar + " <- " + f.name;
      std::string params;
      for (const Param& p : f.params) {
        if (!params.empty()) params += ", ";
        params += p.name + (p.isArray ? "[]" : "") + " Como " + std::string(nombre_tipo_dato(p.type));
      }
      lineas.push_back("Funcion " + cabeza + "(" + params + ")");
      pseudocodigo_bloques(f.body, 1, lineas);
      lineas.push_back("FinFuncion");
    }
    // Blank line after each function.
    lineas.emplace_back();
  }
  std::string r;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    if (i > 0) r += '\n';
    r += lineas[i];
  }
  return r;
}

}  // namespace tesmora
