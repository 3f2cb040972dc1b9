# The platform facade with its native back end, and the conformance suite
# run against it under Wine.
set(VELMORA_WIN32_DIR ${PROJECT_SOURCE_DIR}/windows/win32)
velmora_library(velmora_win32
  ${VELMORA_WIN32_DIR}/api.cpp
  ${VELMORA_WIN32_DIR}/wide.cpp
  ${VELMORA_WIN32_DIR}/key_state.cpp
  ${VELMORA_WIN32_DIR}/native/native_default.cpp
  ${VELMORA_WIN32_DIR}/native/native_kernel.cpp
  ${VELMORA_WIN32_DIR}/native/native_windows.cpp
  ${VELMORA_WIN32_DIR}/native/native_input.cpp
  ${VELMORA_WIN32_DIR}/native/native_uia.cpp)
target_compile_definitions(velmora_win32 PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(velmora_win32 PUBLIC velmora_foundation_core user32 imm32 ole32 oleaut32 crypt32 bcrypt shell32)

if(VELMORA_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/conformance/sources.cmake)
  velmora_platform_test(velmora_conformance_test ${VELMORA_CONFORMANCE_SOURCES}
    ${PROJECT_SOURCE_DIR}/tests/conformance/native_backend.cpp
    ${PROJECT_SOURCE_DIR}/tests/conformance/native_system.cpp)
  target_link_libraries(velmora_conformance_test PRIVATE velmora_win32)
endif()
