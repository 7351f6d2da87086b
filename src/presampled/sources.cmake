# Presampled MTF by the edge and angled-slit methods. Engine files (no Qt) go
# to tarven_core, window files to tarven_ui.
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/edge_mtf.h
  ${CMAKE_CURRENT_LIST_DIR}/edge_mtf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phantom.h
  ${CMAKE_CURRENT_LIST_DIR}/phantom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_roi.h
  ${CMAKE_CURRENT_LIST_DIR}/edge_roi.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_window.h
    ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_edge_mtf.cpp
  )
endif()
