# The update download of the Windows program's end-to-end check (CI's
# Windows program stage), built in the test programs' own tree: it sets the
# update transport's test settings, which a release build refuses.
add_executable(velmora-e2e-download ${CMAKE_CURRENT_LIST_DIR}/update_download.cpp)
target_link_libraries(velmora-e2e-download PRIVATE velmora_updates)
set_target_properties(velmora-e2e-download PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
