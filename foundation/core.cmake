# The foundation core: errors, JSON, the platform seam, whole-file reads,
# atomic writes and data protection. It needs no ICU, no SQLCipher and, on
# Windows, no OpenSSL, so the platform layer builds with Debian's mingw-w64.
# The seam's implementation files are chosen here; nothing above them tests
# which system it runs on.
set(VELMORA_FOUNDATION_DIR ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(VELMORA_SEAM_SYSTEM windows)
else()
  set(VELMORA_SEAM_SYSTEM posix)
endif()
# The knowledge transport's sockets and the event loop's wake signal too.
set(VELMORA_SEAM_SOURCES file.cpp file_info.cpp byte_lock.cpp folders.cpp named_mutex.cpp
    process.cpp protection.cpp thread_name.cpp text_lines.cpp socket.cpp wake_signal.cpp c_file.cpp
    path_text.cpp links.cpp)
if(WIN32)
  list(APPEND VELMORA_SEAM_SOURCES wide.cpp system_error.cpp winsock.cpp entry_attributes.cpp)
endif()
list(TRANSFORM VELMORA_SEAM_SOURCES
     PREPEND ${VELMORA_FOUNDATION_DIR}/platform/${VELMORA_SEAM_SYSTEM}/)
# What every system shares: how a mutex or process handle changes owner, how
# text gets the system's line ends, and which Windows reparse points are links.
list(APPEND VELMORA_SEAM_SOURCES ${VELMORA_FOUNDATION_DIR}/platform/named_mutex.cpp
     ${VELMORA_FOUNDATION_DIR}/platform/process.cpp
     ${VELMORA_FOUNDATION_DIR}/platform/text_lines.cpp
     ${VELMORA_FOUNDATION_DIR}/platform/reparse_points.cpp)

add_library(velmora_foundation_core STATIC
  ${VELMORA_FOUNDATION_DIR}/errors.cpp
  ${VELMORA_FOUNDATION_DIR}/user_message.cpp
  ${VELMORA_FOUNDATION_DIR}/json.cpp
  ${VELMORA_FOUNDATION_DIR}/utf8.cpp
  ${VELMORA_FOUNDATION_DIR}/text_number.cpp
  ${VELMORA_FOUNDATION_DIR}/file_io.cpp
  ${VELMORA_FOUNDATION_DIR}/atomic_write.cpp
  ${VELMORA_FOUNDATION_DIR}/protect.cpp
  ${VELMORA_FOUNDATION_DIR}/workers.cpp
  ${VELMORA_SEAM_SOURCES})
target_include_directories(velmora_foundation_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(velmora_foundation_core PRIVATE
  VELMORA_DPAPI_ENTROPY="${VELMORA_DPAPI_ENTROPY}")
find_package(Threads REQUIRED)
if(TARGET nlohmann_json::nlohmann_json)
  target_link_libraries(velmora_foundation_core PUBLIC nlohmann_json::nlohmann_json)
else()
  # The cross-build takes the header-only library from the build machine's
  # Debian package, without the rest of /usr/include.
  set(VELMORA_JSON_INCLUDE ${CMAKE_BINARY_DIR}/nlohmann-include)
  file(MAKE_DIRECTORY ${VELMORA_JSON_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${VELMORA_JSON_INCLUDE}/nlohmann SYMBOLIC)
  target_include_directories(velmora_foundation_core SYSTEM PUBLIC ${VELMORA_JSON_INCLUDE})
endif()
if(WIN32)
  target_compile_definitions(velmora_foundation_core PUBLIC UNICODE _UNICODE
                             WIN32_LEAN_AND_MEAN NOMINMAX PRIVATE _WIN32_WINNT=0x0A00)
  target_link_libraries(velmora_foundation_core PUBLIC Threads::Threads
                        PRIVATE crypt32 shell32 ole32 ws2_32)
else()
  find_package(OpenSSL REQUIRED)
  target_link_libraries(velmora_foundation_core PUBLIC Threads::Threads PRIVATE OpenSSL::Crypto)
endif()
