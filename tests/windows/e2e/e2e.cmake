# The Win32 end-to-end test program (plain Win32, no Qt): while Velmora runs it
# types into its own edit control and reads the completion back. Here it runs
# against no Velmora at all and must give up cleanly, naming what it missed.
add_executable(velmora-e2e-edit ${CMAKE_CURRENT_LIST_DIR}/edit_completion.cpp)
target_compile_definitions(velmora-e2e-edit PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(velmora-e2e-edit PRIVATE user32 shell32)
add_test(NAME e2e_edit_without_velmora
         COMMAND velmora-e2e-edit \\uC544\\uC138\\uD2B8 \\uC544\\uC138\\uD2B8\\uC544\\uBBF8\\uB178\\uD39C
                 VelmoraNoSuchPopup 2)
set_tests_properties(e2e_edit_without_velmora PROPERTIES
  ENVIRONMENT "WINEPREFIX=${VELMORA_WINE_PREFIX};WINEDEBUG=-all"
  TIMEOUT 120
  FIXTURES_REQUIRED wine_prefix
  # Its keys and foreground window must not meet the conformance suite's.
  RUN_SERIAL TRUE
  PASS_REGULAR_EXPRESSION "no candidate popup of class VelmoraNoSuchPopup appeared within 2 s")
