# Smoke test of the real window under a virtual X server: it starts the
# executable, waits for its window, keeps a screenshot in the build folder
# (artefactos/ventana.png) and closes it.
find_program(TESMORA_XVFB_RUN xvfb-run)
if(TESMORA_GUI AND TESMORA_XVFB_RUN)
  add_test(NAME ventana_humo
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/humo.sh $<TARGET_FILE:tesmora> ${PROJECT_BINARY_DIR}/artefactos)
  set_tests_properties(ventana_humo PROPERTIES TIMEOUT 240)
endif()
