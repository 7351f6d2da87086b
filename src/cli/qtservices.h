#pragma once
// The Qt side of tarven-cli, built as a module of its own (tarven-cli-qt.so)
// that the command loads only when it draws a chart or writes a BMP file:
// every other command starts and ends without Qt.
#include "cli/cli.h"

// The entry point the command looks up after loading the module: fills in
// both services. Qt (offscreen) is started on first use only.
extern "C" void tarven_cli_qt_services(tarven::cli::Services* services);
