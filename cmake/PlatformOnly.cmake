# The platform layer alone: the foundation core, the facade with its native
# back end and their tests. This is the Windows cross-build; the full program
# joins it once Windows builds of Qt, ICU, OpenSSL and SQLCipher exist.
include(cmake/Warnings.cmake)

if(VELMORA_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources, built for the target.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Each test program runs in a fresh Wine prefix inside the build folder.
  set(VELMORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  function(velmora_platform_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "WINEPREFIX=${VELMORA_WINE_PREFIX};WINEDEBUG=-all"
      TIMEOUT 300
      FIXTURES_REQUIRED wine_prefix)
  endfunction()
  # The prefix is made once, before any test runs in it: programs starting
  # together in a missing prefix race to create it.
  add_test(NAME wine_prefix COMMAND wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "WINEPREFIX=${VELMORA_WINE_PREFIX};WINEDEBUG=-all"
    FIXTURES_SETUP wine_prefix)
endif()

include(cmake/platform/foundation_core.cmake)
include(cmake/platform/facade.cmake)
if(VELMORA_TESTS)
  include(tests/windows/e2e/e2e.cmake)
  include(tests/windows/installer/installer.cmake)
endif()
