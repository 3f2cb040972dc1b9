# The platform facade with its native back end, and the conformance suite
# run against it under Wine.
include(${PROJECT_SOURCE_DIR}/windows/win32/sources.cmake)
velmora_library(velmora_win32 ${VELMORA_WIN32_COMMON_SOURCES} ${VELMORA_WIN32_NATIVE_SOURCES})
target_compile_definitions(velmora_win32 PRIVATE ${VELMORA_WIN32_NATIVE_DEFINITIONS})
target_link_libraries(velmora_win32 PUBLIC velmora_foundation_core ${VELMORA_WIN32_NATIVE_LIBRARIES})

if(VELMORA_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/conformance/sources.cmake)
  velmora_platform_test(velmora_conformance_test ${VELMORA_CONFORMANCE_SOURCES}
    ${PROJECT_SOURCE_DIR}/tests/conformance/native_backend.cpp
    ${PROJECT_SOURCE_DIR}/tests/conformance/native_system.cpp)
  target_link_libraries(velmora_conformance_test PRIVATE velmora_win32)
endif()
