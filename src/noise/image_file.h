#pragma once
// An image file's pixels as doubles for the noise measurements: a DICOM file through the viewer's
// reader, or raw 16-bit words behind a header. The pixel rule is the viewer's (the 16-bit word,
// bytes exchanged for "Swap" or a big-endian syntax, read as signed); the rescale, when asked for,
// is applied in double precision (rounding to 16 bits would fold the noise).

#include "noise/nps.h"

#include <optional>
#include <string>
#include <vector>

namespace tarven::noise {

struct ImageFileOptions {
    std::optional<std::pair<std::string, std::string>> raw; // columns, rows (texts): a raw file
    std::optional<std::string> header;                       // a raw file's header bytes
    bool swap = false;
    bool rescale = false; // the DICOM file's rescale slope and intercept
};

struct ImageFile {
    std::string path;
    std::vector<double> pixels;
    int width = 0, height = 0;
    std::optional<double> spacing; // DICOM (0028,0030) Pixel Spacing, mm
    ImageView view() const { return {pixels, width, height}; }
};

// Throws Error (or the reader's conversion error) for a file that cannot be read, is not DICOM and
// not raw, or whose pixel data end before its matrix does.
ImageFile readImageFile(const std::string& path, const ImageFileOptions& options);

// Mean of the pixels of `area` (throws when it does not lie inside the image).
double areaMean(const ImageFile& image, PixelRect area);

} // namespace tarven::noise
