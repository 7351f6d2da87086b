# Engine files (no Qt) go to tarven_core, window files to tarven_ui.
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wiener_run.h
  ${CMAKE_CURRENT_LIST_DIR}/wiener_run.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/form3.h
    ${CMAKE_CURRENT_LIST_DIR}/form3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_wiener.cpp
  )
endif()
# The run's loops (transform, trend sums over a strip's lines) are written for
# the optimiser's full loop transformations, which the -O2 build leaves out:
# this file is built at -O3 where the build optimises (no reassociation, so
# every result bit stays the same).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/wiener_run.cpp PROPERTIES
  COMPILE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
