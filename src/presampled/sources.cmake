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
# The edge's DFT: FFTW (Debian libfftw3-dev).
find_path(TARVEN_FFTW3_INCLUDE fftw3.h REQUIRED)
find_library(TARVEN_FFTW3_LIBRARY fftw3 REQUIRED)
target_include_directories(tarven_core PRIVATE ${TARVEN_FFTW3_INCLUDE})
target_link_libraries(tarven_core PUBLIC ${TARVEN_FFTW3_LIBRARY})
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_window.h
    ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_edge_mtf.cpp
  )
endif()
