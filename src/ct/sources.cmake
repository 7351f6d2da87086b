# CT image quality (AAPM TG-233): engine files (no Qt) go to tarven_core.
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ctslice.h
  ${CMAKE_CURRENT_LIST_DIR}/ctslice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phantom.h
  ${CMAKE_CURRENT_LIST_DIR}/phantom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ttf.h
  ${CMAKE_CURRENT_LIST_DIR}/ttf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dprime.h
  ${CMAKE_CURRENT_LIST_DIR}/dprime.cpp
)
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ctnoise.h
  ${CMAKE_CURRENT_LIST_DIR}/ctnoise.cpp
)
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/report.h
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ct_window.h
    ${CMAKE_CURRENT_LIST_DIR}/ct_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_ct.cpp
  )
endif()
