#pragma once
// CT slices in Hounsfield units: read from a DICOM file's bytes, written as a
// CT DICOM file (the known-answer phantoms), and checked for a common grid.
//
// HU = stored value * Rescale Slope (0028,1053) + Rescale Intercept
// (0028,1052), in double precision, the stored value signed or unsigned by
// Pixel Representation (0028,0103). The pixel spacing (0028,0030) is the pair
// "row spacing\column spacing" in mm: dy, then dx.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarven::ct {

struct Slice {
    std::string name;       // the file name, for messages and reports
    int columns = 0, rows = 0;
    double dx = 0, dy = 0;  // mm per pixel along a row (x) and down a column (y)
    std::string spacingSource; // which element gave dx, dy
    double slope = 1, intercept = 0;
    std::vector<double> hu; // rows * columns, row by row

    double at(int x, int y) const { return hu[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)]; }
};

// Reads one uncompressed 16-bit DICOM slice (implicit or explicit VR, little
// or big endian). Throws Error with a clear message: not DICOM, no pixel
// data, compressed pixel data, bits allocated other than 16, pixel data
// shorter than rows * columns, no pixel spacing.
Slice readSlice(std::span<const std::uint8_t> bytes, const std::string& name);

// Reads the file at path (FileError when it cannot be read).
Slice readSliceFile(const std::string& path);

// All slices on one grid: the same matrix and the same spacing (to 0.1 %).
// Throws Error naming the first slice that differs.
void checkSameGrid(const std::vector<Slice>& slices);

// The slice-averaged image (rows * columns), for finding an insert once.
std::vector<double> meanImage(const std::vector<Slice>& slices);

// A CT DICOM file (explicit VR little endian, 16-bit unsigned stored values,
// rescale intercept -1024 and slope 1, the given square pixel spacing) holding
// the HU values rounded to the nearest stored integer (clamped to 0 .. 65535).
std::vector<std::uint8_t> ctDicomBytes(const std::vector<double>& hu, int columns, int rows, double spacingMm,
                                       const std::string& description);

} // namespace tarven::ct
