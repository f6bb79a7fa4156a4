#pragma once
// Runs the built executable as a user would: given arguments and standard
// input, collecting standard output, standard error and the exit status.
#include <string>
#include <vector>

namespace tesmora::prueba {

struct Salida {
  std::string out;
  std::string err;
  int codigo = -1;  // exit status, or 128 + signal
};

// How the child's standard output is set up.
enum class Destino {
  Tubo,     // a pipe read to the end
  Cerrado,  // descriptor 1 closed before the program starts
  Roto,     // a pipe whose reading end is already closed (writes fail)
};

Salida correr(const std::vector<std::string>& argumentos, const std::string& entrada = "",
              Destino destino = Destino::Tubo);

// Runs another executable with no input, its environment that of the test
// with the entries of `entorno` ("NOMBRE=valor") in front.
Salida correr_programa(const std::string& ejecutable, const std::vector<std::string>& argumentos,
                       const std::vector<std::string>& entorno = {});

}  // namespace tesmora::prueba
