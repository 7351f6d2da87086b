# Engine files (no Qt) go to tarven_core, window files to tarven_ui.
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nps.h
  ${CMAKE_CURRENT_LIST_DIR}/nps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phantoms.h
  ${CMAKE_CURRENT_LIST_DIR}/phantoms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dqe.h
  ${CMAKE_CURRENT_LIST_DIR}/dqe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report.h
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_file.h
  ${CMAKE_CURRENT_LIST_DIR}/image_file.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/nnps_window.h
    ${CMAKE_CURRENT_LIST_DIR}/nnps_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_nnps.cpp
  )
endif()
