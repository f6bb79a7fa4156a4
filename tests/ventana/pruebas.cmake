# Smoke test of the real window under a virtual X server: it starts the
# executable, waits for its window, keeps a screenshot in the build folder
# (artefactos/ventana.png) and closes it.
find_program(TESMORA_XVFB_RUN xvfb-run)
if(TESMORA_GUI AND TESMORA_XVFB_RUN)
  add_test(NAME ventana_humo
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/humo.sh $<TARGET_FILE:tesmora> ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_humo PROPERTIES TIMEOUT 240)
endif()

# Screenshots of the frame in both themes and two sizes, kept for looking at
# (artefactos/marco-*.png, menu-archivo-*.png, ayuda-*.png); nothing is compared.
find_program(TESMORA_XDOTOOL xdotool)
if(TESMORA_GUI AND TESMORA_XVFB_RUN AND TESMORA_XDOTOOL)
  add_test(NAME ventana_capturas
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/capturas.sh $<TARGET_FILE:tesmora> ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_capturas PROPERTIES TIMEOUT 600)
endif()

# A walk through every control of the real window (GLFW, OpenGL 3, the real
# font atlas) under a virtual X server, in several states of the application.
if(TESMORA_GUI AND TESMORA_XVFB_RUN)
  add_executable(recorrido_ventana ${CMAKE_CURRENT_LIST_DIR}/recorrido/recorrido.cpp)
  target_link_libraries(recorrido_ventana PRIVATE tesmora_app GTest::gtest_main)
  target_compile_definitions(recorrido_ventana PRIVATE TESMORA_FUENTES="${PROJECT_SOURCE_DIR}")
  add_test(NAME ventana_recorrido
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/recorrido/recorrido.sh $<TARGET_FILE:recorrido_ventana>
                   ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_recorrido PROPERTIES TIMEOUT 600)
endif()
