# The Windows programs' resources: the icon, the application manifest and the
# version information, made from the templates beside this file.
#   velmora_windows_resources(TARGET NAME name DESCRIPTION text FILENAME file.exe ICON path.ico)
# The version resource gives the release version with a fourth part 0.
set(VELMORA_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

function(velmora_windows_resources target)
  cmake_parse_arguments(arg "" "NAME;DESCRIPTION;FILENAME;ICON" "" ${ARGN})
  if(NOT VELMORA_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "VELMORA_VERSION must be three numbers for the version resource: ${VELMORA_VERSION}")
  endif()
  set(VELMORA_MANIFEST_NAME "Velmora.${arg_NAME}")
  set(VELMORA_FILE_DESCRIPTION "${arg_DESCRIPTION}")
  set(VELMORA_INTERNAL_NAME "${arg_NAME}")
  set(VELMORA_ORIGINAL_FILENAME "${arg_FILENAME}")
  set(VELMORA_ICON_FILE "${arg_ICON}")
  set(VELMORA_FILE_VERSION "${VELMORA_VERSION}.0")
  string(REPLACE "." "," VELMORA_FILE_VERSION_COMMAS "${VELMORA_FILE_VERSION}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources/${arg_NAME})
  set(VELMORA_MANIFEST_FILE ${out}.manifest)
  configure_file(${VELMORA_RESOURCES_DIR}/velmora.manifest.in ${out}.manifest @ONLY)
  configure_file(${VELMORA_RESOURCES_DIR}/velmora.rc.in ${out}.rc @ONLY)
  set_source_files_properties(${out}.rc PROPERTIES OBJECT_DEPENDS "${out}.manifest;${arg_ICON}")
  target_sources(${target} PRIVATE ${out}.rc)
endfunction()

# A Windows build may sign its own programs as they are linked, before the
# signed list of the program's files records them. VELMORA_SIGN_COMMAND is a
# ;-list to which the file's path is appended; empty: nothing is signed.
set(VELMORA_SIGN_COMMAND "" CACHE STRING "Command that signs a Windows program file in place")
function(velmora_windows_sign target)
  if(VELMORA_SIGN_COMMAND)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VELMORA_SIGN_COMMAND} $<TARGET_FILE:${target}> VERBATIM)
  endif()
endfunction()
