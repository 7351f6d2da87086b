#pragma once
// The libraries that undo what a transfer syntax did to a file: zlib for a
// deflated data set, DCMTK for JPEG, JPEG-LS and RLE pixel data, OpenJPEG for
// JPEG 2000 (DCMTK as Debian ships it has no JPEG 2000 decoder). Our own walk
// reads the elements; these only hand back bytes.
#include "dicom/dictionary.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::dicom {

// The largest frame converted or decoded (256 MiB, a 8192 x 8192 image of
// 16-bit RGB is 384): beyond it the load is refused rather than the memory
// filled.
inline constexpr std::int64_t maxFrameBytes = std::int64_t{256} << 20;
inline constexpr std::int64_t maxFramePixels = std::int64_t{64} << 20;

inline constexpr std::string_view deflatedUid = "1.2.840.10008.1.2.1.99";

// The meta group of a file: where its elements end (the first byte of the
// data set) and the transfer syntax UID it names (padding removed).
struct MetaGroup {
    std::int64_t end = -1; // -1: no "DICM" or no whole meta element
    std::string transferSyntax;
};
MetaGroup readMetaGroup(std::span<const std::uint8_t> bytes, const Dictionary& dict);

// The file with its data set inflated when the meta group names the deflated
// syntax: the bytes up to the data set unchanged, then the inflated data set,
// which reads as explicit VR little endian. Nothing for any other file.
// Throws Error naming the syntax when the data does not inflate.
std::optional<std::vector<std::uint8_t>> inflatedFile(std::span<const std::uint8_t> bytes, const Dictionary& dict);

// The opposite, for the anonymised copy of a deflated file: the bytes up to
// the data set unchanged, the data set deflated again.
std::vector<std::uint8_t> deflatedFile(std::span<const std::uint8_t> inflated, const Dictionary& dict);

// The name of a transfer syntax in the DICOM standard; empty for a UID this
// program does not know.
std::string_view transferSyntaxName(std::string_view uid);

// Whether the pixel data of this syntax is encapsulated (compressed) and
// whether one of the libraries decodes it.
bool encapsulatedSyntax(std::string_view uid);
bool decodableSyntax(std::string_view uid);

// One decoded frame in the layout of native pixel data: little endian,
// samples of bitsAllocated bits, interleaved unless planar.
struct DecodedFrame {
    std::vector<std::uint8_t> bytes;
    int samplesPerPixel = 1;
    bool planar = false;
    std::string photometric; // of the decoded data (a JPEG in YBR comes back RGB)
};

// Decodes frame `frame` (0-based) of the file's encapsulated pixel data.
// `expectedBytes` is rows x columns x samples x bitsAllocated / 8 from the
// file's own elements. Throws Error with a message that names the syntax.
DecodedFrame decodeFrame(std::span<const std::uint8_t> file, std::string_view uid, std::int64_t frame,
                         std::int64_t expectedBytes);

} // namespace tarven::dicom
