# The update download of the Windows program tree's end-to-end check (CI's
# Windows program stage): kept out of the program folder, so it is never
# installed.
add_executable(velmora-e2e-download ${CMAKE_CURRENT_LIST_DIR}/update_download.cpp)
target_link_libraries(velmora-e2e-download PRIVATE velmora_updates)
set_target_properties(velmora-e2e-download PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
