# The seam test program's sources, shared by the Linux build and the Windows
# cross-build (which runs them under Wine).
set(VELMORA_SEAM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/seam_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_process_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_protection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_socket_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_text_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_reparse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seam_links.cpp)
