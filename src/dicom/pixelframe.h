#pragma once
// One frame of a DICOM image as every reader of the viewer reads pixels:
// 16-bit signed words. A 16-bit grey frame stored as it is read stays where
// it is in the file (the header points at it); any other frame (compressed,
// 8 or 32 bits, colour with equal channels, a grey palette, unsigned values
// above 32767) is converted into 16-bit little-endian words that the caller
// appends to the loaded bytes and points the header at.
//
// Formats that cannot be converted exactly are refused with a message that
// names the format; nothing is then shown as if it were pixels.
#include "dicom/dictionary.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarven::dicom {

struct PaletteLut {
    std::int64_t entries = 0; // 0 in the descriptor means 65536
    std::int64_t firstMapped = 0;
    std::int64_t bits = 0;
    std::int64_t dataOffset = -1, dataSize = 0; // the LUT data element's value
    bool bigEndian = false;
};

// The top-level elements that describe the pixel data, read by our own walk.
struct PixelModule {
    std::string transferSyntax; // UID, padding removed
    std::int64_t rows = 0, columns = 0;
    std::int64_t bitsAllocated = 16, bitsStored = 0, pixelRepresentation = 0;
    bool unsignedGiven = false; // (0028,0103) is there and says unsigned (0)
    std::int64_t samplesPerPixel = 1, planarConfiguration = 0;
    std::int64_t frames = 1;
    std::string photometric; // blanks removed
    std::optional<std::int64_t> pixelOffset; // first byte after the pixel data length field
    bool undefinedLength = false;            // encapsulated
    bool bigEndian = false;                  // native data in big-endian order
    bool floatPixelData = false;             // (7FE0,0008) or (7FE0,0009)
    bool segmentedPalette = false;
    PaletteLut palette[3];
    // The pixel spacing of another element than (0028,0030), first value
    // (text); where it came from, as "(0018,1164) Imager Pixel Spacing".
    std::string imagerSpacing, nominalSpacing;
    std::string spacingOfOtherVr; // (0028,0030) read with a binary VR such as UN
};

PixelModule readPixelModule(std::span<const std::uint8_t> bytes, const Dictionary& dict);

struct PreparedFrame {
    bool appended = false;             // words hold the frame; otherwise it is in the file at header
    std::int64_t header = 0;           // offset in the file of a frame that stays where it is
    std::vector<std::uint8_t> words;   // little-endian 16-bit words, rows x columns
    bool decoded = false;              // the pixel data was decompressed
    std::int32_t unsignedShift = 0;    // 32768 when unsigned values above 32767 were moved down
    std::string conversion;            // what was done, for the summary ("8-bit widened", ...)
};

// Frame `frame` (1-based). Throws Error with a message that names the format
// or syntax that cannot be shown, or the frame that is out of range.
PreparedFrame prepareFrame(std::span<const std::uint8_t> bytes, const PixelModule& m, std::int64_t frame);

// Where the appended words go: past the end of the loaded data, on a
// 16-byte boundary and never at the data's size itself, since a header equal
// to the file size is the raw reader's sign to take the last words of the file.
std::int64_t appendedOffset(std::int64_t dataSize);

// What a DICOM load takes beyond the walk: the pixel spacing when
// (0028,0030) gives none that converts, and the summary lines that say what
// was done to the file.
struct SpacingChoice {
    std::string text;            // EditPixelSpacing; empty: the pixel size is unknown
    std::optional<double> value; // its number
    std::string from;            // "(0018,1164) Imager Pixel Spacing"; empty for (0028,0030)
};
SpacingChoice chooseSpacing(const std::optional<std::string>& pixelSpacingText, const PixelModule& m);

// Unsigned values moved down by `shift` (32768): the intercept text rises by
// shift x slope, so that rescaled values are the file's; the level text (a
// stored value, as the render compares it) moves down with the pixels
// unless the window is locked. Error when shift x slope is no integer, since
// the intercept box holds integers.
void applyUnsignedShift(std::string& intercept, const std::string& slope, std::string& level, std::int32_t shift,
                        bool windowLocked);

// "Decoded : NAME (UID)", "Frames : N", "Spacing from ...", "Pixels : ...",
// each ending with CR LF. `decodedSyntax`: the UID of a data set or pixel
// data this load decoded, empty when none.
std::string summaryAdditions(const std::string& decodedSyntax, const PixelModule& m, const PreparedFrame& f,
                             const SpacingChoice& spacing);

} // namespace tarven::dicom
