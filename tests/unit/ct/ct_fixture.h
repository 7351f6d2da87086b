#pragma once
// CT known-answer slices for the tests: phantom images written as CT DICOM
// (rescale -1024 / 1) and read back, so that every test also goes through
// the file's rescale and pixel spacing.
#include "ct/ctslice.h"
#include "ct/phantom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarven::ct::testing {

struct Disc {
    double x, y, radius, sigma, contrast;
};

inline Slice throughDicom(const std::vector<double>& hu, int columns, int rows, double spacing, const std::string& name)
{
    return readSlice(ctDicomBytes(hu, columns, rows, spacing, name), name);
}

// count slices of white noise (SD noise, mean background) with the same
// blurred discs in each.
inline std::vector<Slice> discSlices(int n, double spacing, const std::vector<Disc>& discs, double background,
                                     double noise, int count, std::uint32_t seed)
{
    std::vector<double> base(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), background);
    for (const Disc& d : discs)
        phantom::addBlurredDisc(base, n, n, d.x, d.y, d.radius, d.sigma, d.contrast);
    std::vector<Slice> out;
    for (int k = 0; k < count; ++k) {
        std::vector<double> img = phantom::whiteNoise(n, n, 0.0, noise, seed + static_cast<std::uint32_t>(k));
        for (std::size_t i = 0; i < img.size(); ++i)
            img[i] += base[i];
        out.push_back(throughDicom(img, n, n, spacing, "slice" + std::to_string(k + 1) + ".dcm"));
    }
    return out;
}

} // namespace tarven::ct::testing
