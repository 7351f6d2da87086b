target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/roi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autowindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offsets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/form1_render.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_roi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouserouter.h
  )
endif()
# The passes over every pixel are written to vectorise; the -O2 build
# vectorises only the cheapest loops unless asked (vectorising keeps every
# result bit: no reassociation).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/render.cpp ${CMAKE_CURRENT_LIST_DIR}/stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autowindow.cpp PROPERTIES COMPILE_OPTIONS -fvect-cost-model=dynamic)
