# The Win32 end-to-end test program (plain Win32, no Qt): while Velmora runs it
# types into its own edit control and reads the completion back; with
# --uia-probe it asks UI Automation what the text target needs of that
# control. It is linked statically, so it runs without the compiler's DLLs.
add_executable(velmora-e2e-edit ${CMAKE_CURRENT_LIST_DIR}/edit_completion.cpp)
target_compile_definitions(velmora-e2e-edit PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(velmora-e2e-edit PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora-e2e-edit PRIVATE user32 shell32 ole32 oleaut32)
target_link_options(velmora-e2e-edit PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(velmora-e2e-edit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
if(DEFINED VELMORA_WINE_PREFIX)
  # Here it runs against no Velmora at all and must give up cleanly, naming
  # what it missed.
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
  # The probe answers either way, in one line; which answer depends on the
  # Wine (or Windows) it runs on.
  add_test(NAME e2e_uia_probe COMMAND velmora-e2e-edit --uia-probe)
  set_tests_properties(e2e_uia_probe PROPERTIES
    ENVIRONMENT "WINEPREFIX=${VELMORA_WINE_PREFIX};WINEDEBUG=-all"
    TIMEOUT 120
    FIXTURES_REQUIRED wine_prefix
    RUN_SERIAL TRUE
    SKIP_RETURN_CODE 7
    PASS_REGULAR_EXPRESSION "^UI Automation serves the text target: ")
endif()
