/*
 * Resolves the decoder module once per process: the linked entry point if there is one, else the
 * installed loader. It caches either the module or the reason it is missing.
 */
#include "dicom/decoder_module.h"

#include "common/errors.h"

#include <mutex>

// Defined when the program links the decoders; null otherwise.
extern "C" __attribute__((weak)) const tarven::dicom::DecoderModule* tarven_decoder_module();

namespace tarven::dicom {

namespace {

// Read only by the first call to decoderModule, so a loader set after that call has no effect.
DecoderModuleLoader installedLoader = nullptr;

} // namespace

void setDecoderModuleLoader(DecoderModuleLoader loader)
{
    installedLoader = loader;
}

const DecoderModule& decoderModule()
{
    static std::once_flag once;
    static const DecoderModule* module = nullptr;
    static std::string why;
    // call_once runs the lookup once even across threads. A failure is cached too, so every later
    // call throws the same reason.
    std::call_once(once, [] {
        // The weak symbol's address is null when the program does not link the decoders.
        if (tarven_decoder_module)
            module = tarven_decoder_module();
        else if (installedLoader)
            module = installedLoader(why);
        else
            why = "this program has no decoders";
    });
    if (!module)
        throw Error("The decoders of compressed images and character sets are not available: " + why + ".");
    return *module;
}

} // namespace tarven::dicom
