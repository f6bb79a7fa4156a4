# Tests of the real window under a virtual X server of their own
# (con_xvfb.sh). A script whose tool is missing fails and names it:
# scripts/instalar --pruebas installs them all.
if(TESMORA_GUI)
  # Smoke test: starts the executable, waits for its window, keeps a
  # screenshot in the build folder (artefactos/ventana.png) and closes it.
  add_test(NAME ventana_humo
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/humo.sh $<TARGET_FILE:tesmora> ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_humo PROPERTIES TIMEOUT 240)

  # Screenshots of the frame in both themes and two sizes, kept for looking at
  # (artefactos/marco-*.png, menu-archivo-*.png, ayuda-*.png); nothing is compared.
  add_test(NAME ventana_capturas
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/capturas.sh $<TARGET_FILE:tesmora> ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_capturas PROPERTIES TIMEOUT 600)

  # A walk through every control of the real window (GLFW, OpenGL 3, the real
  # font atlas) in several states of the application.
  add_executable(recorrido_ventana ${CMAKE_CURRENT_LIST_DIR}/recorrido/recorrido.cpp)
  target_link_libraries(recorrido_ventana PRIVATE tesmora_app GTest::gtest_main)
  target_compile_definitions(recorrido_ventana PRIVATE TESMORA_FUENTES="${PROJECT_SOURCE_DIR}")
  add_test(NAME ventana_recorrido
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/recorrido/recorrido.sh $<TARGET_FILE:recorrido_ventana>
                   ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_recorrido PROPERTIES TIMEOUT 600)
endif()
