# tarven-cli: the headless command. The command layer uses the engines only
# and starts without Qt; the Qt side (BMP files, the charts of --plot drawn
# offscreen) is a module of its own, loaded only when a command needs it.
add_library(tarven-cli-qt MODULE
  ${CMAKE_CURRENT_LIST_DIR}/qtservices.h
  ${CMAKE_CURRENT_LIST_DIR}/qtservices.cpp
)
set_target_properties(tarven-cli-qt PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tarven-cli-qt PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(tarven-cli-qt PRIVATE tarven_sanitizers Qt6::Widgets Qt6::Charts)

add_executable(tarven-cli
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli.h
  ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_command.h
  ${CMAKE_CURRENT_LIST_DIR}/edge_mtf_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/noise_commands.h
  ${CMAKE_CURRENT_LIST_DIR}/noise_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gathered.h
  ${CMAKE_CURRENT_LIST_DIR}/gathered.cpp
)
target_link_libraries(tarven-cli PRIVATE tarven_core ${CMAKE_DL_LIBS})
set_target_properties(tarven-cli PROPERTIES AUTOMOC OFF)
# The modules (Qt; the decoders of compressed images and character sets) are
# looked up beside the program.
set_target_properties(tarven-cli-qt tarven-decoders PROPERTIES LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:tarven-cli>)
include(GNUInstallDirs)
# Installed, the modules live in LIBDIR/tarven; the program finds it by the
# path from BINDIR, which does not depend on the prefix.
file(RELATIVE_PATH tarven_cli_qt_folder /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR}/tarven)
target_compile_definitions(tarven-cli PRIVATE TARVEN_CLI_QT_MODULE="$<TARGET_FILE_NAME:tarven-cli-qt>"
  TARVEN_DECODERS_MODULE="$<TARGET_FILE_NAME:tarven-decoders>"
  TARVEN_CLI_QT_INSTALLED_FOLDER="${tarven_cli_qt_folder}")
add_dependencies(tarven-cli tarven-cli-qt tarven-decoders)

if(TARVEN_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/../../tests/cli/tests.cmake)
endif()
# CT image quality commands (ct-nps, ttf, dprime): their own command line.
target_sources(tarven-cli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ct_commands.h
  ${CMAKE_CURRENT_LIST_DIR}/ct_commands.cpp
)
