find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(CURL 7.85 REQUIRED)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
# The sources include <sqlcipher/sqlite3.h>: the folder above the package's
# own, which outside the system folder is not on the path by itself.
if(NOT SQLCIPHER_INCLUDEDIR STREQUAL "/usr/include")
  set_property(TARGET PkgConfig::SQLCIPHER APPEND PROPERTY
               INTERFACE_INCLUDE_DIRECTORIES ${SQLCIPHER_INCLUDEDIR})
endif()
if(CMAKE_CROSSCOMPILING)
  include(cmake/HostHeaders.cmake)
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  # Boost.Beast's HTTP/1.1 parser (header-only) for the knowledge transport.
  find_package(Boost 1.74 REQUIRED)
endif()
if(NOT WIN32)
  # Tcl/Tk 8.6 for the classic window (not part of the Windows build: there
  # is no Tk for Windows among the build's libraries).
  find_package(TCL 8.6 REQUIRED)
endif()
if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
# Qt 6 for the windows, the popup and the style sheet; the build tools draw
# SVG pictures with Qt Svg, which the program itself does not need.
if(WIN32)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
else()
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg)
endif()
if(VELMORA_TESTS)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()
