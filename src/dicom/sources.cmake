# Engine files (no Qt) go to tarven_core, window files to tarven_ui.
target_sources(tarven_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/anonymise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixelframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dicomfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samplewriter.cpp
)
if(TARVEN_BUILD_GUI)
  target_sources(tarven_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/form1_dicom.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_table.h
    ${CMAKE_CURRENT_LIST_DIR}/tag_table.cpp
  )
endif()

# The codec libraries from Debian's packages: zlib (deflated data sets) by
# CMake's own module, in the engines; OpenJPEG (JPEG 2000) and DCMTK (JPEG,
# JPEG-LS, RLE, character sets) by their headers and library names, since
# DCMTK's CMake package file pulls in far more than the decoders and
# pkg-config need not be installed.
find_package(ZLIB REQUIRED)
target_link_libraries(tarven_core PUBLIC ZLIB::ZLIB)
find_path(TARVEN_OPENJPEG_INCLUDE_DIR openjpeg.h PATH_SUFFIXES openjpeg-2.5 openjpeg-2.4 openjpeg-2.3 REQUIRED)
find_library(TARVEN_OPENJPEG_LIBRARY NAMES openjp2 REQUIRED)
find_path(TARVEN_DCMTK_INCLUDE_DIR dcmtk/dcmdata/dcpixel.h REQUIRED)
set(TARVEN_DCMTK_LIBRARIES "")
foreach(lib dcmjpls dcmjpeg dcmdata oflog ofstd)
  find_library(TARVEN_DCMTK_${lib} NAMES ${lib} REQUIRED)
  list(APPEND TARVEN_DCMTK_LIBRARIES ${TARVEN_DCMTK_${lib}})
endforeach()

# The decoders on DCMTK and OpenJPEG (see decoder_module.h): a library that a
# program links whole (the option pulls its entry point in, which nothing
# names), and the same as the module tarven-decoders.so that tarven-cli
# loads on first need.
add_library(tarven_decoders STATIC ${CMAKE_CURRENT_LIST_DIR}/decoders.cpp)
set_target_properties(tarven_decoders PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tarven_decoders PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_include_directories(tarven_decoders SYSTEM PRIVATE ${TARVEN_DCMTK_INCLUDE_DIR} ${TARVEN_OPENJPEG_INCLUDE_DIR})
target_compile_features(tarven_decoders PUBLIC cxx_std_20)
target_link_libraries(tarven_decoders PUBLIC tarven_sanitizers ${TARVEN_DCMTK_LIBRARIES} ${TARVEN_OPENJPEG_LIBRARY})
target_link_options(tarven_decoders INTERFACE "LINKER:--undefined=tarven_decoder_module")

add_library(tarven-decoders MODULE)
set_target_properties(tarven-decoders PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(tarven-decoders PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tarven_decoders>")
if(TARVEN_BUILD_GUI)
  target_link_libraries(tarven_ui PUBLIC tarven_decoders)
endif()
