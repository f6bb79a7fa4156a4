#pragma once
// Finding controls by their accessible names and working them through the
// toolkit's input, frame by frame, as a user would.
//
//   prueba::Mano mano([&] { banco.cuadro_libre(); });   // one frame, input left as set
//   mano.cuadro();                        // draw once so the names are known
//   mano.clic("Menú Nuevo");              // hover, press, release over its centre
//   mano.escribir("Título", "Mi programa");  // click a field and type into it
//   mano.tecla(GLFW_KEY_F5, {.mayus = true});
//   const ui::ControlAccesible* c = mano.buscar("Estado: Listo");
//
// The frame function must run NewFrame, the code under test and Render with
// whatever io holds; Mano sets the pointer, buttons, keys and characters.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "marco/campo_texto.hpp"
#include "marco/ui.hpp"

namespace tesmora::prueba {

struct Modificadores {
  bool ctrl = false;
  bool mayus = false;
  bool alt = false;
};

class Mano {
 public:
  explicit Mano(std::function<void()> cuadro) : cuadro_(std::move(cuadro)) {}

  // One frame with the input as it stands.
  void cuadro() { cuadro_(); }
  void cuadros(int n) {
    for (int i = 0; i < n; ++i) cuadro_();
  }

  // The control drawn under that name in the last frame; null when none.
  const ui::ControlAccesible* buscar(std::string_view nombre) const { return ui::control(nombre); }
  bool existe(std::string_view nombre) const { return buscar(nombre) != nullptr; }
  // Names drawn in the last frame, in drawing order (for failure messages).
  std::string nombres() const {
    std::string r;
    for (const auto& c : ui::controles()) r += "[" + c.nombre + "] ";
    return r;
  }

  // Moves the pointer over the control and draws a frame; false when missing.
  bool mover(std::string_view nombre) {
    const ui::ControlAccesible* c = buscar(nombre);
    if (!c) {
      ADD_FAILURE() << "no hay control «" << nombre << "»; hay: " << nombres();
      return false;
    }
    ImGui::GetIO().MousePos = c->centro();
    cuadro_();
    return true;
  }
  // Pointer to a point, one frame.
  void mover_a(ImVec2 p) {
    ImGui::GetIO().MousePos = p;
    cuadro_();
  }

  // Hover, press (one frame) and release (one frame) over the control's centre.
  bool clic(std::string_view nombre, int boton = 0) {
    if (!mover(nombre)) return false;
    pulsar_y_soltar(boton);
    return true;
  }
  // Press and release where the pointer is.
  void pulsar_y_soltar(int boton = 0) {
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[boton] = true;
    cuadro_();
    io.MouseDown[boton] = false;
    cuadro_();
  }
  // Press and release at a point.
  void clic_en(ImVec2 p, int boton = 0) {
    mover_a(p);
    pulsar_y_soltar(boton);
  }
  // The pointer leaves the window.
  void fuera() { mover_a(ImVec2(-FLT_MAX, -FLT_MAX)); }

  // Clicks the field, then types the text (characters as the window system gives them).
  bool escribir(std::string_view nombre, std::string_view texto) {
    if (!clic(nombre)) return false;
    teclear(texto);
    return true;
  }
  // Characters into whatever has the keyboard, one frame.
  void teclear(std::string_view texto) {
    recibir_texto(texto);
    cuadro_();
  }

  // A key pressed in one frame and released in the next, with modifiers held
  // during both.
  void tecla(int tecla, Modificadores m = {}) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = m.ctrl;
    io.KeyShift = m.mayus;
    io.KeyAlt = m.alt;
    io.KeysDown[tecla] = true;
    cuadro_();
    io.KeysDown[tecla] = false;
    cuadro_();
    io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
  }

  // Lets toolkit time pass (tooltips), one frame of that length.
  void esperar(float segundos) {
    ImGuiIO& io = ImGui::GetIO();
    const float previo = io.DeltaTime;
    io.DeltaTime = segundos;
    cuadro_();
    io.DeltaTime = previo;
  }

 private:
  std::function<void()> cuadro_;
};

}  // namespace tesmora::prueba
