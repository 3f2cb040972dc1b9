# The build's own generators (keys, data set, icons, workbooks, showcase,
# bundle list) run on the build machine. A native build defines them and
# writes an import file naming them; a cross build imports that file instead
# of building its own, so each tool has one definition.
set(VELMORA_HOST_TOOL_TARGETS velmora-keygen velmora-dataset velmora-bundle velmora-sign
    velmora-icon velmora-workbook velmora-workbook-picture velmora-showcase)
set(VELMORA_HOST_TOOLS "" CACHE FILEPATH
    "Import file of the build tools, written by a native build (velmora-host-tools.cmake); cross builds only")

if(CMAKE_CROSSCOMPILING)
  if(NOT VELMORA_HOST_TOOLS OR NOT EXISTS "${VELMORA_HOST_TOOLS}")
    message(FATAL_ERROR "A cross build runs the build tools of a native build: "
            "set VELMORA_HOST_TOOLS to that build's velmora-host-tools.cmake")
  endif()
  include(${VELMORA_HOST_TOOLS})
endif()

# Adds a folder of build tools, unless they come from the import file.
macro(velmora_host_tool_dir folder)
  if(NOT CMAKE_CROSSCOMPILING)
    add_subdirectory(${folder})
  endif()
endmacro()

function(velmora_export_host_tools)
  if(NOT CMAKE_CROSSCOMPILING)
    export(TARGETS ${VELMORA_HOST_TOOL_TARGETS} FILE ${CMAKE_BINARY_DIR}/velmora-host-tools.cmake)
  endif()
endfunction()
