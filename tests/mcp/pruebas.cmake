# The MCP server driven by the official MCP client (Node.js), with the files it
# writes checked against the served JSON Schema. Its npm packages are installed
# by scripts/instalar (npm ci in this folder).
# Without Node.js the test is still there and fails, saying what is missing.
find_program(TESMORA_NODE node)
if(TESMORA_NODE)
  add_test(NAME mcp_cliente_oficial
           COMMAND ${TESMORA_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/cliente.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(mcp_cliente_oficial PROPERTIES
    ENVIRONMENT "TESMORA_EJECUTABLE=$<TARGET_FILE:tesmora>"
    TIMEOUT 300)
else()
  add_test(NAME mcp_cliente_oficial
           COMMAND sh -c "echo 'Falta Node.js (./scripts/instalar --pruebas lo instala)' >&2; exit 1")
endif()
