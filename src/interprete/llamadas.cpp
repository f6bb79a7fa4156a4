// Calls of the program's functions and the body of the interpreter thread.
#include <new>
#include <stdexcept>

#include "interprete/interprete.hpp"
#include "interprete/internos.hpp"

namespace tesmora {

using namespace interno;

namespace {
const std::size_t TAMANO_MAXIMO_PARAMETRO = 10000;
}

Ejecutado<std::vector<Dato>> Interprete::asignar_argumentos(std::size_t k, const std::vector<Expresion>& argumentos) {
  const Funcion& f = programa.functions[k];
  if (argumentos.size() != f.params.size()) {
    return fallo("'" + f.name + "' espera " + std::to_string(f.params.size()) + " argumento(s) pero recibió " +
                 std::to_string(argumentos.size()));
  }
  // Each text is counted as it is made: the values of a call being prepared
  // are held together before any of them reaches a parameter. Should the call
  // not be made, they go back as they are let go of.
  std::vector<Dato> datos;
  datos.reserve(argumentos.size());
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const Param& p = f.params[i];
    if (p.isArray) {
      const auto* v = argumentos[i].como<Expresion::Variable>();
      if (!v) return fallo("El parámetro '" + p.name + "' requiere una variable arreglo");
      auto var = buscar_variable(marcos, v->nombre);
      if (!var) return std::move(var).fallo();
      const Variable& x = **var;
      if (!x.contenido || !arreglo_de(*x.contenido)) return fallo("'" + v->nombre + "' no es un arreglo");
      if (x.tipo != p.type) {
        return fallo("El arreglo '" + v->nombre + "' es " + std::string(nombre_tipo_dato(x.tipo)) + " pero '" +
                     p.name + "' espera " + std::string(nombre_tipo_dato(p.type)));
      }
      datos.push_back(x.contenido->clone());
    } else {
      auto x = evaluar(argumentos[i]);
      if (!x) return std::move(x).fallo();
      memoria.contar(*x);
      datos.push_back(Dato::escalar(std::move(*x)));
    }
  }
  return datos;
}

Ejecutado<std::optional<Dato>> Interprete::llamar_funcion(std::size_t k, std::vector<Dato> datos) {
  if (marcos.size() >= LIMITE_MARCOS) {
    return fallo("Desbordamiento de pila: más de " + std::to_string(LIMITE_MARCOS) +
                 " llamadas anidadas (¿recursión infinita?)");
  }
  const Funcion& f = programa.functions[k];
  ++llamadas;
  MarcoLlamada marco;
  marco.id = llamadas;
  marco.funcion = k;
  for (std::size_t i = 0; i < f.params.size() && i < datos.size(); ++i) {
    const Param& p = f.params[i];
    Variable v;
    v.nombre = p.name;
    v.tipo = p.type;
    v.es_arreglo = p.isArray;
    if (Valor* x = escalar_de(datos[i])) {
      // Counted when it was made (see asignar_argumentos); a conversion may make another value.
      auto convertido = ajustar_a_tipo(std::move(*x), p.type, [&] { return "el parámetro '" + p.name + "'"; });
      if (!convertido) return std::move(convertido).fallo();
      memoria.contar(*convertido);
      v.contenido = Dato::escalar(std::move(*convertido));
    } else {
      v.contenido = std::move(datos[i]);
    }
    v.clave = clave_nombre(p.name);
    if (Variable* repetida = marco.buscar(p.name)) *repetida = std::move(v);
    else marco.variables.push_back(std::move(v));
  }
  marcos.push_back(std::move(marco));
  guardar_cambio(deshacer::Apilado{});
  const std::uint32_t anterior = bloque_actual;

  if (Falla fa = punto_de_paso(inicio_de(k))) return std::move(*fa);
  if (Falla fa = ejecutar_bloques(f.body)) return std::move(*fa);
  if (Falla fa = punto_de_paso(fin_de(k))) return std::move(*fa);

  std::optional<Dato> resultado;
  if (f.returnType != TipoRetorno::Ninguno) {
    auto var = buscar_variable(marcos, f.returnVar);
    if (!var) return std::move(var).fallo();
    if (!(*var)->contenido) {
      return fallo("La función '" + f.name + "' termina sin asignar valor a '" + f.returnVar + "'");
    }
    resultado = (*var)->contenido->clone();
    if (const Valor* x = escalar_de(*resultado)) {
      RegistroDatos r;
      r.forma = FormaTraza::Retornar;
      r.bloque = fin_de(k);
      r.funcion = funcion_actual();
      r.fuente = &f;
      r.valor = *x;
      registrar_traza(std::move(r));
    }
  }
  // The slots of the frame's own arrays go back to the budget; an array passed
  // by reference still belongs to the caller. A local array that is the return
  // value is held by that value too, which no caller keeps: it goes back as well.
  // What a stop's snapshot still shows of the frame's arrays stays counted
  // until the snapshot lets go of it. Texts go back as they are let go of.
  const Elementos* devuelto = resultado ? resultado->como_arreglo() : nullptr;
  for (const Variable& v : marcos.back().variables) {
    const Elementos* a = v.contenido ? v.contenido->como_arreglo() : nullptr;
    if (a == nullptr) continue;
    const long propios = a == devuelto ? 2 : 1;
    if (std::get<1>(v.contenido->v).use_count() != propios) continue;
    a->retener_vistos(memoria);
    memoria.devolver(bytes_de(*v.contenido));
  }
  desapilar();
  bloque_actual = anterior;
  memoria.comprobar();
  return resultado;
}

Ejecutado<Valor> Interprete::pedir_valor(std::uint32_t bloque, const std::string& etiqueta, TipoDato tipo,
                                         const std::string& mensaje) {
  SolicitudEntrada s;
  s.bloque = id_de(bloque);
  s.etiqueta = etiqueta;
  s.mensaje = mensaje;
  s.requerido = true;
  s.tipo = tipo;
  return leer_respuesta(std::move(s));
}

namespace {

// Runs the whole program or one function alone; gives how the run ended.
Falla correr(Interprete& it, const std::optional<IdBloque>& solo_funcion) {
  const auto& funciones = it.programa.functions;
  std::size_t k = 0;
  if (solo_funcion) {
    for (std::size_t i = 0; i < funciones.size(); ++i) {
      if (funciones[i].id == *solo_funcion) {
        k = i;
        break;
      }
    }
  }
  if (k == 0) {
    if (funciones.empty()) return std::nullopt;
    auto r = it.llamar_funcion(0, {});
    if (!r) return std::move(r).fallo();
    return std::nullopt;
  }

  const Funcion& f = funciones[k];
  const std::uint32_t inicio = Interprete::inicio_de(k);
  std::vector<Dato> datos;
  std::string argumentos;
  for (const Param& p : f.params) {
    if (!argumentos.empty()) argumentos += ", ";
    if (!p.isArray) {
      auto v = it.pedir_valor(inicio, p.name, p.type, "Parámetro " + p.name + " de " + f.name);
      if (!v) return std::move(v).fallo();
      argumentos += v->texto_depuracion();
      it.memoria.contar(*v);
      datos.push_back(Dato::escalar(std::move(*v)));
      continue;
    }
    std::int64_t tamano = 0;
    while (tamano < 1 || tamano > static_cast<std::int64_t>(TAMANO_MAXIMO_PARAMETRO)) {
      auto v = it.pedir_valor(inicio, "tamaño de " + p.name, TipoDato::Entero,
                              "¿Cuántos elementos tiene el arreglo " + p.name + "?");
      if (!v) return std::move(v).fallo();
      tamano = *v->como_entero();
    }
    Dato arreglo = Dato::arreglo(static_cast<std::size_t>(tamano));
    Arreglo& elementos = *arreglo_de(arreglo);
    argumentos += "[";
    for (std::int64_t i = 0; i < tamano; ++i) {
      const std::string indice = p.name + "[" + std::to_string(i) + "]";
      auto v = it.pedir_valor(inicio, indice, p.type, "Parámetro " + indice + " de " + f.name);
      if (!v) return std::move(v).fallo();
      if (i) argumentos += ", ";
      argumentos += v->texto_depuracion();
      it.memoria.contar(*v);
      elementos.poner(static_cast<std::size_t>(i), std::move(*v));
    }
    argumentos += "]";
    it.memoria.tomar(bytes_de(arreglo));
    datos.push_back(std::move(arreglo));
  }
  const std::string llamada = f.name + "(" + argumentos + ")";
  RegistroDatos ejecutar;
  ejecutar.forma = FormaTraza::Texto;
  ejecutar.bloque = inicio;
  ejecutar.funcion = static_cast<std::uint32_t>(k);
  ejecutar.valor = Valor::cadena("Ejecutar sólo " + llamada);
  it.registrar_traza(std::move(ejecutar));
  auto r = it.llamar_funcion(k, std::move(datos));
  if (!r) return std::move(r).fallo();
  std::string texto;
  if (*r && escalar_de(**r)) texto = llamada + " = " + escalar_de(**r)->a_texto();
  else texto = llamada + " terminó";
  it.escribir(std::move(texto), Interprete::fin_de(k), true);
  return std::nullopt;
}

}  // namespace

void ejecutar_programa(Emisor<EventoEjecucion> eventos, Receptor<Orden> ordenes, Programa programa,
                       std::uint64_t semilla, std::optional<IdBloque> solo_funcion) {
  Interprete it(std::move(eventos), std::move(ordenes), std::move(programa), semilla);
  Falla final;
  try {
    final = correr(it, solo_funcion);
  } catch (const std::bad_alloc&) {
    final = fallo(SIN_MEMORIA);
  } catch (const std::length_error&) {
    final = fallo(SIN_MEMORIA);
  }
  // The last report itself needs memory: when there is none, the frames and
  // the reports not sent yet are let go and it is made once more. Failing
  // that too, the channel closes and the driver reports the run interrupted.
  for (int intento = 0; intento < 2; ++intento) {
    try {
      if (!final) {
        it.enviar_parada(EventoEjecucion::Terminado{}, true);
      } else if (!final->es_interrumpida()) {
        it.enviar_parada(EventoEjecucion::Error{final->texto(), it.id_de(it.bloque_actual)}, true);
      }
      return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    it.soltar_memoria();
    if (!final) final = fallo(SIN_MEMORIA);
  }
}

}  // namespace tesmora
