# Fails when any C++ file of the project differs from the project's style.
# Links are not followed: a Wine prefix in a build folder links to "/".
cmake_policy(SET CMP0009 NEW)
file(GLOB_RECURSE files
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
list(FILTER files EXCLUDE REGEX "/build[^/]*/")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Files differ from .clang-format:\n${errors}")
endif()
