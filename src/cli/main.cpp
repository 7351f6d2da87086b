// tarven-cli COMMAND FILE [OPTIONS]: the windows' measurements without a
// window (see cli/cli.h).
#include "cli/cli.h"
#include "cli/qtservices.h"
#include "common/errors.h"
#include "dicom/decoder_module.h"
#include "io/filebytes.h"
#include "io/png.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using tarven::cli::Services;

// The folder this program lies in: the Qt module is built beside it.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return ".";
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Loads a module built beside the program in the build tree, or lying in the
// library folder of an installed tree (the path from the program's folder is
// fixed at configure time, so any install prefix works). Nullptr with `why`
// filled when it cannot be loaded.
void* loadModule(const char* name, std::string& why)
{
    for (const char* folder : {"/", "/" TARVEN_CLI_QT_INSTALLED_FOLDER "/"}) {
        const std::string path = programFolder() + folder + name;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        const char* error = ::dlerror();
        why = error ? error : path + " does not load";
        return nullptr;
    }
    why = std::string("the module ") + name + " was not found";
    return nullptr;
}

bool qtLoaded = false;

// Loads the Qt module on first use. Loading Qt costs more than most commands
// take altogether, so only a chart or a BMP file pays for it.
const Services& qtServices()
{
    static const Services services = [] {
        std::string why;
        void* handle = loadModule(TARVEN_CLI_QT_MODULE, why);
        if (!handle)
            throw tarven::Error("charts and BMP files are not available: " + why);
        auto* fill = reinterpret_cast<void (*)(Services*)>(::dlsym(handle, "tarven_cli_qt_services"));
        if (!fill)
            throw tarven::Error(std::string("charts and BMP files are not available: ") + ::dlerror());
        Services s;
        fill(&s);
        qtLoaded = true;
        return s;
    }();
    return services;
}

// The decoders of compressed pixel data and character sets, loaded when the
// first file needs them (their libraries cost more to load than a listing
// of an uncompressed file takes).
const tarven::dicom::DecoderModule* loadDecoders(std::string& why)
{
    void* handle = loadModule(TARVEN_DECODERS_MODULE, why);
    if (!handle)
        return nullptr;
    auto* entry = reinterpret_cast<const tarven::dicom::DecoderModule* (*)()>(::dlsym(handle, "tarven_decoder_module"));
    if (!entry) {
        const char* error = ::dlerror();
        why = error ? error : "no entry point in " TARVEN_DECODERS_MODULE;
        return nullptr;
    }
    return entry();
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    tarven::dicom::setDecoderModuleLoader(loadDecoders);
    // Image files are mapped, not copied: a file cut short meanwhile ends
    // the command with a message, not a crash.
    tarven::guardMappedFiles("tarven-cli");
    Services services;
    // The display is a grey image: PNG is written here with zlib, as 8-bit grey.
    services.encodeImage = [](const tarven::Bitmap24& display, tarven::cli::ImageFormat format) {
        if (format == tarven::cli::ImageFormat::Png)
            return tarven::encodeRgbAsPng(display.bits, display.width, display.height, display.stride);
        return qtServices().encodeImage(display, format);
    };
    services.drawChart = [](const tarven::cli::ChartSpec& chart) { return qtServices().drawChart(chart); };
    const int status = tarven::cli::run(args, std::cout, std::cerr, services);
    std::cout.flush();
    if (qtLoaded) {
        // Everything is written and closed: tearing Qt down (fonts, the
        // platform) would only cost time.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
