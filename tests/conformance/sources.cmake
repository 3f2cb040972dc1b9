# The conformance cases and their fixture, shared by both back ends.
set(VELMORA_CONFORMANCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELMORA_CONFORMANCE_SOURCES
  ${VELMORA_CONFORMANCE_DIR}/main.cpp
  ${VELMORA_CONFORMANCE_DIR}/helpers.cpp
  ${VELMORA_CONFORMANCE_DIR}/fixture.cpp
  ${VELMORA_CONFORMANCE_DIR}/windows_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/peer_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/input_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/system_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/com_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/services_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/links_test.cpp
  ${VELMORA_CONFORMANCE_DIR}/../foundation/platform/seam_links.cpp)
