# The installer script, compiled for a small program folder and run under
# Wine: refused folders, an update, and an uninstall that keeps the user's
# files. It runs alone: it waits for the uninstaller's own process.
find_program(VELMORA_MAKENSIS makensis)
if(VELMORA_MAKENSIS)
  add_test(NAME installer_under_wine
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installer_test.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/installer-test)
  set_tests_properties(installer_under_wine PROPERTIES
    ENVIRONMENT "WINEPREFIX=${VELMORA_WINE_PREFIX};WINEDEBUG=-all"
    TIMEOUT 300
    FIXTURES_REQUIRED wine_prefix
    RUN_SERIAL TRUE)
else()
  message(STATUS "makensis not found: the installer is not tested")
endif()
