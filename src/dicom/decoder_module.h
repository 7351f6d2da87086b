#pragma once
// The libraries that decode compressed pixel data (DCMTK for JPEG, JPEG-LS
// and RLE, OpenJPEG for JPEG 2000) and convert character sets (DCMTK) pull
// in some twenty shared libraries (ICU, libxml2, the JPEG codecs among them)
// whose loading costs more than most commands take altogether. They live in
// a part of their own that a program either links (the windows, the tests)
// or loads on first need (tarven-cli, as the module tarven-decoders.so), so
// that a command that meets no compressed file or foreign character set
// starts without them. The functions return what went wrong as text rather
// than throwing, so that nothing but plain values crosses the boundary.
#include "dicom/codecs.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarven::dicom {

struct DecoderModule {
    // Frame `frame` (0-based) of `input`: a file of the meta group, the image
    // elements of group 0028 and the encapsulated pixel data, each length
    // already checked against the bytes. `uid` is the transfer syntax with
    // its padding removed. Empty when decoded, else why not.
    std::string (*decodeFrame)(std::span<const std::uint8_t> input, std::string_view uid, std::int64_t frame,
                               std::int64_t expectedBytes, DecodedFrame& out);
    // A converter from the character set named by (0008,0005) to UTF-8;
    // nullptr for a set the library does not know.
    void* (*openCharacterSet)(const std::string& specificCharacterSet);
    // False when the value does not convert; `personName` makes ^ and =
    // delimiters, at which the code extensions reset.
    bool (*convertToUtf8)(const void* converter, std::string_view bytes, bool personName, std::string& out);
    void (*closeCharacterSet)(void* converter);
};

// The decoders this program links, or else those its loader (see below)
// finds. Throws Error when neither gives them.
const DecoderModule& decoderModule();

// How a program that does not link the decoders loads them; called once, on
// first need. Returns nullptr with `why` filled when they cannot be loaded.
using DecoderModuleLoader = const DecoderModule* (*)(std::string& why);
void setDecoderModuleLoader(DecoderModuleLoader loader);

} // namespace tarven::dicom

// The entry point of the decoders, linked or looked up in the module.
extern "C" const tarven::dicom::DecoderModule* tarven_decoder_module();
