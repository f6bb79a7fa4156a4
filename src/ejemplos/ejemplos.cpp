/*
 * Builds the six sample programs as trees of blocks whose expressions are kept as plain strings.
 * Three local helpers do the assembly. salida wraps an output expression. funcion gives a body a
 * new id and a name. lista gathers blocks into a ListaBloques. Each ejemplo_* function nests these
 * calls and passes a title, a description and its functions to programa_ejemplo, with "Main"
 * always listed first.
 */
#include "ejemplos/ejemplos.hpp"

#include <utility>

namespace tesmora {

namespace {

using C = ContenidoBloque;

// newline defaults to true; only the Fibonacci example passes false, so that its terms are printed
// on one line.
Bloque salida(std::string expr, bool newline = true) { return bloque_con(C::Salida{std::move(expr), newline}); }

// Only the id, name and body are set; params, returnType and returnVar keep their defaults unless
// the caller fills them in afterwards, as ejemplo_factorial does.
Funcion funcion(std::string nombre, ListaBloques body) {
  Funcion f;
  f.id = nuevo_id();
  f.name = std::move(nombre);
  f.body = std::move(body);
  return f;
}

// Pushing each forwarded argument moves rvalue blocks, which a braced std::initializer_list (const
// elements only) would copy; the comma fold keeps the arguments in their written order.
template <typename... B>
ListaBloques lista(B&&... bloques) {
  ListaBloques l;
  l.reserve(sizeof...(bloques));
  (l.push_back(std::forward<B>(bloques)), ...);
  return l;
}

}  // namespace

// Reads a required text input into nombre, then prints it joined to the greeting with the &
// concatenation operator.
Programa ejemplo_saludo() {
  return programa_ejemplo("Hola nombre", "Entrada requerida de texto.",
                          {funcion("Main", lista(bloque_declarar("nombre", TipoDato::Cadena),
                                                 bloque_entrada("nombre", "¿Cómo te llamas?", true),
                                                 salida("\"Hola, \" & nombre & \"!\"")))});
}

// The else branch of the outer decision holds a second decision. For a=3, b=7, c=5 the first
// condition fails and b >= c holds, so mayor = 7.
Programa ejemplo_mayor() {
  return programa_ejemplo(
      "Mayor de tres", "Decisiones anidadas con tres entradas requeridas.",
      {funcion("Main",
               lista(bloque_declarar("a, b, c, mayor", TipoDato::Entero),
                     bloque_entrada("a", "Primer número", true), bloque_entrada("b", "Segundo número", true),
                     bloque_entrada("c", "Tercer número", true),
                     bloque_si("a >= b and a >= c", lista(bloque_asignar("mayor", "a")),
                               lista(bloque_si("b >= c", lista(bloque_asignar("mayor", "b")),
                                               lista(bloque_asignar("mayor", "c"))))),
                     salida("\"El mayor es \" & mayor")))});
}

// Main rejects n outside 0 to 12 before calling Factorial, so the recursive function only ever
// sees values in that range.
Programa ejemplo_factorial() {
  Funcion main = funcion("Main", lista(bloque_declarar("n", TipoDato::Entero),
                                       bloque_entrada("n", "Número (0 a 12)", true),
                                       bloque_si("n < 0 or n > 12", lista(salida("\"Fuera de rango\"")),
                                                 lista(salida("n & \"! = \" & Factorial(n)")))));
  // Recursive: r = 1 when n <= 1, otherwise n * Factorial(n - 1). For n = 3 this gives 3 * (2 * 1)
  // = 6, returned through the variable named in returnVar.
  Funcion factorial = funcion("Factorial", lista(bloque_declarar("r", TipoDato::Entero),
                                                 bloque_si("n <= 1", lista(bloque_asignar("r", "1")),
                                                           lista(bloque_asignar("r", "n * Factorial(n - 1)")))));
  factorial.params.push_back(Param{"n", TipoDato::Entero, false});
  factorial.returnType = TipoRetorno::Entero;
  factorial.returnVar = "r";
  // The functions are moved into the vector one by one, keeping Main at index 0.
  std::vector<Funcion> funciones;
  funciones.push_back(std::move(main));
  funciones.push_back(std::move(factorial));
  return programa_ejemplo("Factorial", "Función recursiva con parámetro y valor de retorno.", std::move(funciones));
}

// cal starts as a scalar declaration and is then turned into an array sized by the expression "n".
// It is placed after the input of n, so the size has a value by the time the declaration runs.
Programa ejemplo_promedio() {
  Bloque cal = bloque_declarar("cal", TipoDato::Real);
  cal.contenido.como<C::Declarar>()->isArray = true;
  cal.contenido.como<C::Declarar>()->size = "n";
  return programa_ejemplo(
      "Promedio", "Arreglos, ciclo Para y entrada opcional (vacío = 0).",
      {funcion("Main",
               lista(bloque_declarar("n, i", TipoDato::Entero), bloque_declarar("suma, prom", TipoDato::Real),
                     bloque_entrada("n", "¿Cuántas calificaciones? (1-10)", true), std::move(cal),
                     bloque_asignar("suma", "0"),
                     bloque_con(C::Para{"i", "0", "n - 1", "1",
                                        lista(bloque_entrada("cal[i]", "Calificación (vacío = 0)", false),
                                              bloque_asignar("suma", "suma + cal[i]"))}),
                     bloque_asignar("prom", "suma / n"), salida("\"Promedio: \" & prom")))});
}

// The do-while body runs at least once before "intento != secreto" is tested. The inner decision
// has an empty else branch, so a correct guess prints nothing inside the loop and the loop then
// ends.
Programa ejemplo_adivina() {
  return programa_ejemplo(
      "Adivina el número", "Ciclo Hacer-Mientras con aleatorio y contador.",
      {funcion("Main",
               lista(bloque_declarar("secreto, intento, tries", TipoDato::Entero),
                     bloque_asignar("secreto", "random(100) + 1"), bloque_asignar("tries", "0"),
                     bloque_con(C::Comentario{"El programa repite hasta acertar"}),
                     bloque_con(C::HacerMientras{
                         "intento != secreto",
                         lista(bloque_entrada("intento", "Adivina (1-100)", true), bloque_asignar("tries", "tries + 1"),
                               bloque_si("intento < secreto", lista(salida("\"Más alto ↑\"")),
                                         lista(bloque_si("intento > secreto", lista(salida("\"Más bajo ↓\"")), {}))))}),
                     salida("\"¡Correcto en \" & tries & \" intentos!\"")))});
}

// t holds the next term while a and b shift. For n = 5 the loop prints "0 1 1 2 3 " on one line.
Programa ejemplo_fibonacci() {
  return programa_ejemplo(
      "Fibonacci", "Ciclo Mientras y salida sin salto de línea.",
      {funcion("Main", lista(bloque_declarar("n, a, b, t, k", TipoDato::Entero),
                             bloque_entrada("n", "¿Cuántos términos?", true), bloque_asignar("a", "0"),
                             bloque_asignar("b", "1"), bloque_asignar("k", "0"),
                             bloque_con(C::Mientras{"k < n", lista(salida("a & \" \"", false), bloque_asignar("t", "a + b"),
                                                                   bloque_asignar("a", "b"), bloque_asignar("b", "t"),
                                                                   bloque_asignar("k", "k + 1"))})))});
}

}  // namespace tesmora
