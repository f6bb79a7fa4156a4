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
