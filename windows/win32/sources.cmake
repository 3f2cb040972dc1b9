# The facade's sources: what every back end shares, the native back end
# (Windows only) and the simulated desktop (every other system).
set(VELMORA_WIN32_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELMORA_WIN32_COMMON_SOURCES api.cpp wide.cpp key_state.cpp)
set(VELMORA_WIN32_NATIVE_SOURCES
  native/native_default.cpp
  native/native_kernel.cpp
  native/native_windows.cpp
  native/native_input.cpp
  native/native_uia.cpp)
set(VELMORA_WIN32_SIM_SOURCES
  sim/sim_state.cpp
  sim/sim_windows.cpp
  sim/sim_messages.cpp
  sim/sim_field.cpp
  sim/sim_keyboard.cpp
  sim/sim_input.cpp
  sim/sim_ime.cpp
  sim/sim_shell.cpp
  sim/sim_control.cpp
  sim/sim_uia.cpp
  sim/sim_system.cpp
  sim/sim_crypto.cpp
  sim/sim_default.cpp)
foreach(list COMMON NATIVE SIM)
  list(TRANSFORM VELMORA_WIN32_${list}_SOURCES PREPEND ${VELMORA_WIN32_DIR}/)
endforeach()
set(VELMORA_WIN32_NATIVE_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set(VELMORA_WIN32_NATIVE_LIBRARIES user32 imm32 ole32 oleaut32 crypt32 bcrypt shell32)
