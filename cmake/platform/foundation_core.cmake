# The foundation core for the platform-only build, and the seam's test
# program run under Wine.
include(foundation/core.cmake)

if(VELMORA_TESTS)
  include(tests/foundation/platform/sources.cmake)
  velmora_platform_test(platform_seam_tests ${VELMORA_SEAM_TEST_SOURCES})
  target_link_libraries(platform_seam_tests PRIVATE velmora_foundation_core)
endif()
