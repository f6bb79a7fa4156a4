/*
 * Implements the block-tree queries and edits through a few templates that serve both const and
 * mutable callers. hijas_de is the only place that knows which block kinds hold child lists;
 * finding, locating, counting and id repair all recurse through it, so a new block kind with
 * children must be added there. Removal and insertion name a list by function id, parent block id
 * and Rama, then find it again by walking from the function's body.
 */
#include "modelo/arbol.hpp"

#include "modelo/escritor_json.hpp"
#include "texto/texto.hpp"

namespace tesmora {

namespace {

// Lista is const ListaBloques when B is const Bloque, so one body gives both views; any content
// kind not matched here is a leaf, with n left at 0.
template <typename Lista, typename B>
ListasHijas<Lista> hijas_de(B& b) {
  ListasHijas<Lista> r;
  auto& v = b.contenido.v;
  if (auto* si = std::get_if<ContenidoBloque::Si>(&v)) {
    r.listas[0] = {Rama::Si, &si->yes};
    r.listas[1] = {Rama::No, &si->no};
    r.n = 2;
  } else if (auto* m = std::get_if<ContenidoBloque::Mientras>(&v)) {
    r.listas[0] = {Rama::Cuerpo, &m->body};
    r.n = 1;
  } else if (auto* h = std::get_if<ContenidoBloque::HacerMientras>(&v)) {
    r.listas[0] = {Rama::Cuerpo, &h->body};
    r.n = 1;
  } else if (auto* p = std::get_if<ContenidoBloque::Para>(&v)) {
    r.listas[0] = {Rama::Cuerpo, &p->body};
    r.n = 1;
  }
  return r;
}

// The first list whose Rama matches is returned; asking a while loop for Rama::Si gives null.
template <typename Lista, typename B>
Lista* rama_de(B& b, Rama rama) {
  for (const auto& [r, l] : hijas_de<Lista>(b))
    if (r == rama) return l;
  return nullptr;
}

// A block is checked before its children, and its children before its later siblings, so with
// duplicate ids the first one in that order wins.
template <typename B, typename Lista>
B* buscar_en(Lista& lista, std::string_view id) {
  for (B& b : lista) {
    if (b.id == id) return &b;
    for (const auto& [r, hija] : hijas_de<Lista>(b))
      if (B* encontrado = buscar_en<B>(*hija, id)) return encontrado;
  }
  return nullptr;
}

template <typename F, typename Funciones>
F* funcion_con_id(Funciones& funciones, std::string_view id) {
  for (F& f : funciones)
    if (f.id == id) return &f;
  return nullptr;
}

// An id is replaced when it is empty or already in `vistos`, and a parent is handled before its
// children, so an earlier holder keeps its id.
template <typename Vistos>
void asegurar_ids(Bloque& b, Vistos& vistos) {
  if (b.id.empty() || vistos.count(b.id) != 0) b.id = nuevo_id();
  vistos.insert(b.id);
  for (const auto& [r, hija] : listas_hijas_mut(b))
    for (Bloque& h : *hija) asegurar_ids(h, vistos);
}

}  // namespace

ListasHijas<const ListaBloques> listas_hijas(const Bloque& b) { return hijas_de<const ListaBloques>(b); }
ListasHijas<ListaBloques> listas_hijas_mut(Bloque& b) { return hijas_de<ListaBloques>(b); }
const ListaBloques* lista_de_rama(const Bloque& b, Rama r) { return rama_de<const ListaBloques>(b, r); }
ListaBloques* lista_de_rama_mut(Bloque& b, Rama r) { return rama_de<ListaBloques>(b, r); }

const Bloque* buscar_bloque(const ListaBloques& lista, std::string_view id) {
  return buscar_en<const Bloque>(lista, id);
}
Bloque* buscar_bloque_mut(ListaBloques& lista, std::string_view id) { return buscar_en<Bloque>(lista, id); }

const Bloque* buscar_bloque_en_funciones(const std::vector<Funcion>& funciones, std::string_view id) {
  for (const Funcion& f : funciones)
    if (const Bloque* b = buscar_bloque(f.body, id)) return b;
  return nullptr;
}
Bloque* buscar_bloque_en_funciones_mut(std::vector<Funcion>& funciones, std::string_view id) {
  for (Funcion& f : funciones)
    if (Bloque* b = buscar_bloque_mut(f.body, id)) return b;
  return nullptr;
}

bool contiene_bloque(const Bloque& b, std::string_view id) {
  if (b.id == id) return true;
  for (const auto& [r, hija] : listas_hijas(b))
    if (buscar_bloque(*hija, id)) return true;
  return false;
}

// Each nested call passes the containing block's id as `padre` and that child list's Rama;
// `indice` is the position in that inner list only.
std::optional<Ubicacion> ubicar_en_lista(const ListaBloques& lista, std::string_view id, const IdBloque& funcion,
                                         const std::optional<IdBloque>& padre, Rama rama) {
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const Bloque& b = lista[i];
    if (b.id == id) return Ubicacion{funcion, padre, rama, i};
    for (const auto& [r, hija] : listas_hijas(b))
      if (auto u = ubicar_en_lista(*hija, id, funcion, b.id, r)) return u;
  }
  return std::nullopt;
}

std::optional<Ubicacion> ubicar_bloque(const std::vector<Funcion>& funciones, std::string_view id) {
  for (const Funcion& f : funciones)
    if (auto u = ubicar_en_lista(f.body, id, f.id, std::nullopt, Rama::Cuerpo)) return u;
  return std::nullopt;
}

ListaBloques* lista_hija_mut(ListaBloques& lista, std::string_view id, Rama rama) {
  Bloque* b = buscar_bloque_mut(lista, id);
  return b ? lista_de_rama_mut(*b, rama) : nullptr;
}

ListaBloques* lista_de_bloques_mut(std::vector<Funcion>& funciones, std::string_view funcion,
                                   const std::optional<IdBloque>& padre, Rama rama) {
  Funcion* f = funcion_con_id<Funcion>(funciones, funcion);
  if (!f) return nullptr;
  // Without a parent the function body itself is meant; with one, the parent is looked up by id
  // anywhere in that body, at any depth.
  if (!padre) return &f->body;
  return lista_hija_mut(f->body, *padre, rama);
}

std::optional<Bloque> quitar_bloque(std::vector<Funcion>& funciones, std::string_view id) {
  const auto u = ubicar_bloque(funciones, id);
  if (!u) return std::nullopt;
  // The Ubicacion holds ids rather than pointers, so the list is found again from the function;
  // the size check gives nothing if that list is shorter than the index.
  ListaBloques* lista = lista_de_bloques_mut(funciones, u->funcion, u->padre, u->rama);
  if (!lista || u->indice >= lista->size()) return std::nullopt;
  const auto pos = lista->begin() + static_cast<std::ptrdiff_t>(u->indice);
  // The block is moved out before erase, so its subtree is returned instead of being destroyed
  // with the element.
  Bloque quitado = std::move(*pos);
  lista->erase(pos);
  return quitado;
}

bool insertar_bloques(std::vector<Funcion>& funciones, const Ubicacion& donde, ListaBloques bloques) {
  ListaBloques* lista = lista_de_bloques_mut(funciones, donde.funcion, donde.padre, donde.rama);
  if (!lista) return false;
  // Example: indice 10 into a list of 3 inserts at 3, after the last block; indice 0 puts the new
  // blocks first, in their given order.
  const std::size_t i = std::min(donde.indice, lista->size());
  lista->insert(lista->begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(bloques.begin()),
                std::make_move_iterator(bloques.end()));
  return true;
}

// Unlike asegurar_ids_unicos, every id in the subtree is replaced, even unique ones.
void renovar_ids(Bloque& b) {
  b.id = nuevo_id();
  for (const auto& [r, hija] : listas_hijas_mut(b)) renovar_ids(*hija);
}
void renovar_ids(ListaBloques& lista) {
  for (Bloque& b : lista) renovar_ids(b);
}

void asegurar_ids_unicos(Bloque& b, std::unordered_set<IdBloque>& vistos) { asegurar_ids(b, vistos); }
void asegurar_ids_unicos(Bloque& b, std::set<IdBloque>& vistos) { asegurar_ids(b, vistos); }

std::size_t contar_bloques(const ListaBloques& lista) {
  std::size_t n = 0;
  visitar_bloques(lista, [&n](const Bloque&) { ++n; });
  return n;
}

// A new writer is made for each block over the same `salida`, and child lists follow their block,
// so the objects appear in pre-order.
void texto_de_bloques(const ListaBloques& lista, std::string& salida) {
  for (const Bloque& b : lista) {
    salida += ' ';
    EscritorJson e(salida, true);
    e.abrir_objeto();
    escribir_contenido_json(e, b.contenido);
    e.cerrar_objeto();
    for (const auto& [r, hija] : listas_hijas(b)) texto_de_bloques(*hija, salida);
  }
}

const Funcion* buscar_funcion(const std::vector<Funcion>& funciones, std::string_view nombre) {
  // Only the query is trimmed: " Main " finds a function named "main" but not one stored as "main
  // ".
  const std::string buscado = texto::minusculas(texto::recortar(nombre));
  for (const Funcion& f : funciones)
    if (texto::minusculas(f.name) == buscado) return &f;
  return nullptr;
}
Funcion* buscar_funcion_mut(std::vector<Funcion>& funciones, std::string_view nombre) {
  return const_cast<Funcion*>(buscar_funcion(funciones, nombre));
}

const Funcion* funcion_por_id(const std::vector<Funcion>& funciones, std::string_view id) {
  return funcion_con_id<const Funcion>(funciones, id);
}
Funcion* funcion_por_id_mut(std::vector<Funcion>& funciones, std::string_view id) {
  return funcion_con_id<Funcion>(funciones, id);
}

}  // namespace tesmora
