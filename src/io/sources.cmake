target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rawload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filebytes.h
  ${CMAKE_CURRENT_LIST_DIR}/file_descriptor.h
  ${CMAKE_CURRENT_LIST_DIR}/filebytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rawsave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png.cpp
)
# PNG files are compressed with zlib directly.
find_package(ZLIB REQUIRED)
target_link_libraries(tarven_core PRIVATE ZLIB::ZLIB)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/form1_load.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_save.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_presets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets.h
    ${CMAKE_CURRENT_LIST_DIR}/presets.cpp
  )
endif()
