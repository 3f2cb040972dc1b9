# Header-only libraries of a cross build, taken from the build machine's
# Debian packages (the same versions as the native build) without the rest
# of /usr/include.
set(VELMORA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder nlohmann boost)
  if(NOT EXISTS ${VELMORA_HOST_HEADERS}/${folder})
    file(MAKE_DIRECTORY ${VELMORA_HOST_HEADERS})
    file(CREATE_LINK /usr/include/${folder} ${VELMORA_HOST_HEADERS}/${folder} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VELMORA_HOST_HEADERS})
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${VELMORA_HOST_HEADERS})
