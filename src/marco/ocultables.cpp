// The auto-hide rule of a folded side bar, apart from any drawing: where the
// overlay sits, where the pointer counts, and when it opens and closes.
#include "marco/barras.hpp"

namespace tesmora {
namespace {

bool dentro(const Rectf& r, Vec2f p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

}  // namespace

ZonasOcultable zonas_ocultable(LadoBarra lado, const Rectf& panel) {
  const bool izq = lado == LadoBarra::Izquierda;
  const float ancho = izq ? 246.0f : 378.0f;
  const float x0 = izq ? panel.min.x + 16.0f : panel.max.x - 16.0f - ancho;
  const float alto = panel.max.y - panel.min.y - 4.0f;
  ZonasOcultable z;
  z.caja = Rectf{{x0, panel.min.y}, {x0 + ancho, panel.min.y + alto}};
  z.zona = izq ? Rectf{{panel.min.x - 4, panel.min.y - 4}, {panel.max.x - 2, panel.max.y + 4}}
               : Rectf{{panel.min.x + 2, panel.min.y - 4}, {panel.max.x + 4, panel.max.y + 4}};
  z.conservar = Rectf{{z.caja.min.x - MARGEN_CONSERVAR, z.caja.min.y - MARGEN_CONSERVAR},
                      {z.caja.max.x + MARGEN_CONSERVAR, z.caja.max.y + MARGEN_CONSERVAR}};
  return z;
}

DecisionOcultable avanzar_ocultable(bool& abierta, std::optional<double>& cierre, const ZonasOcultable& zonas,
                                    const SenalesOcultable& senales) {
  // 1. Where the pointer counts.
  bool puntero_dentro = false;
  if (senales.puntero && dentro(zonas.zona, *senales.puntero)) {
    abierta = true;
    puntero_dentro = true;
  } else if (!abierta) {
    return {};
  } else {
    puntero_dentro = senales.puntero && dentro(zonas.conservar, *senales.puntero);
  }
  // 2. Closing.
  DecisionOcultable d;
  if (puntero_dentro || senales.emergente_abierto) {
    cierre.reset();
  } else {
    if (!cierre) cierre = senales.ahora + RETARDO_CIERRE;
    if (senales.ahora >= *cierre) {
      abierta = false;
      cierre.reset();
      return {};
    }
    d.repintar_tras = *cierre - senales.ahora;
  }
  d.dibujar = true;
  return d;
}

}  // namespace tesmora
