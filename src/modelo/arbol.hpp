#pragma once
// Queries and edits of the block tree by block id. A block has no link to its
// parent, so every question about position is answered by walking the trees.
// Every walk is pre-order: the block, then its child lists in Rama order
// (yes before no), to any depth; for a whole program, functions in order.
#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "modelo/programa.hpp"

namespace tesmora {

// Where a block sits, or where blocks are to be inserted.
struct Ubicacion {
  IdBloque funcion;                // id of the function whose body holds the list
  std::optional<IdBloque> padre;   // block whose child list is meant; none = top-level body
  Rama rama = Rama::Cuerpo;        // which child list of the parent; Cuerpo at the top level
  std::size_t indice = 0;          // position in that list, from 0

  bool operator==(const Ubicacion&) const = default;
};

// The child lists of one block, in Rama order (at most two).
template <typename Lista>
struct ListasHijas {
  std::array<std::pair<Rama, Lista*>, 2> listas{};
  std::size_t n = 0;
  const std::pair<Rama, Lista*>* begin() const { return listas.data(); }
  const std::pair<Rama, Lista*>* end() const { return listas.data() + n; }
  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
};

// If: (Si, yes) then (No, no); while, do and for: (Cuerpo, body); others none.
ListasHijas<const ListaBloques> listas_hijas(const Bloque& b);
ListasHijas<ListaBloques> listas_hijas_mut(Bloque& b);
// The child list of that Rama, or null when the block has none.
const ListaBloques* lista_de_rama(const Bloque& b, Rama r);
ListaBloques* lista_de_rama_mut(Bloque& b, Rama r);

// Calls f once for every block of the list and its nested lists, pre-order.
template <typename F>
void visitar_bloques(const ListaBloques& lista, F&& f) {
  for (const Bloque& b : lista) {
    f(b);
    for (const auto& [rama, hija] : listas_hijas(b)) visitar_bloques(*hija, f);
  }
}
template <typename F>
void visitar_bloques_mut(ListaBloques& lista, F&& f) {
  for (Bloque& b : lista) {
    f(b);
    for (const auto& [rama, hija] : listas_hijas_mut(b)) visitar_bloques_mut(*hija, f);
  }
}

// First block with that id in the list or nested in it; null when none.
const Bloque* buscar_bloque(const ListaBloques& lista, std::string_view id);
Bloque* buscar_bloque_mut(ListaBloques& lista, std::string_view id);
// buscar_bloque on each function's body in function order.
const Bloque* buscar_bloque_en_funciones(const std::vector<Funcion>& funciones, std::string_view id);
Bloque* buscar_bloque_en_funciones_mut(std::vector<Funcion>& funciones, std::string_view id);

// True when the block itself or any block nested in it has that id.
bool contiene_bloque(const Bloque& b, std::string_view id);

// Location of the first block with that id in the list, the list itself
// being the child list `rama` of `padre` in function `funcion`.
std::optional<Ubicacion> ubicar_en_lista(const ListaBloques& lista, std::string_view id, const IdBloque& funcion,
                                         const std::optional<IdBloque>& padre, Rama rama);
// Location of the first block with that id in any function.
std::optional<Ubicacion> ubicar_bloque(const std::vector<Funcion>& funciones, std::string_view id);

// Child list `rama` of the first block with that id (walk order); null when
// there is no such block or that first block has no such list.
ListaBloques* lista_hija_mut(ListaBloques& lista, std::string_view id, Rama rama);
// The body of the first function with that id (no parent; rama ignored), or
// the child list `rama` of `padre` within that body. Null when missing.
ListaBloques* lista_de_bloques_mut(std::vector<Funcion>& funciones, std::string_view funcion,
                                   const std::optional<IdBloque>& padre, Rama rama);

// Removes the block with that id, with everything nested in it, and returns it.
std::optional<Bloque> quitar_bloque(std::vector<Funcion>& funciones, std::string_view id);

// Inserts the blocks, in order, into the list named by `donde`, at its index
// capped at the list's length. When the function or the list does not exist
// the blocks are dropped, nothing changes and the result is false.
bool insertar_bloques(std::vector<Funcion>& funciones, const Ubicacion& donde, ListaBloques bloques);

// Gives the block and every nested block a fresh id (copies pasted as new).
void renovar_ids(Bloque& b);
void renovar_ids(ListaBloques& lista);

// Gives fresh ids where needed so the block and its nested blocks have
// non-empty ids not in `vistos`, and adds them to it. The first holder of an
// id keeps it.
void asegurar_ids_unicos(Bloque& b, std::unordered_set<IdBloque>& vistos);
void asegurar_ids_unicos(Bloque& b, std::set<IdBloque>& vistos);

// Number of blocks in the list and all nested lists.
std::size_t contar_bloques(const ListaBloques& lista);

// Appends the searchable text of the list: for every block, a blank and its
// compact JSON content, then the same for its child lists. Used to find the
// functions a body may call.
void texto_de_bloques(const ListaBloques& lista, std::string& salida);

// The first function whose lower-cased name equals the given name trimmed and
// lower-cased (the stored names are not trimmed).
const Funcion* buscar_funcion(const std::vector<Funcion>& funciones, std::string_view nombre);
Funcion* buscar_funcion_mut(std::vector<Funcion>& funciones, std::string_view nombre);

// The first function with that id.
const Funcion* funcion_por_id(const std::vector<Funcion>& funciones, std::string_view id);
Funcion* funcion_por_id_mut(std::vector<Funcion>& funciones, std::string_view id);

}  // namespace tesmora
