// CT samples with known answers for the README's CT example (AAPM TG-233),
// written by tarven-samples beside the others:
//
// DIR/ct_noise_01.dcm .. _04.dcm  512 x 512, 0.5 mm pixels, four slices of
//     noise around 0 HU filtered like filtered back-projection noise: NPS(f) =
//     20^2 * 0.5^2 * S(f) HU^2 mm^2, S(f) = (f / f0) exp(1/2 - f^2 / (2 f0^2)),
//     f0 = 0.3 c/mm: f_peak = 0.3 c/mm, peak NPS 100 HU^2 mm^2
// DIR/ct_ttf_01.dcm .. _04.dcm    512 x 512, 0.5 mm pixels, four slices of
//     water (0 HU) with white noise of SD 5 HU and three inserts of radius
//     12.5 mm (25 px) blurred by a Gaussian of sigma 0.6 mm (1.2 px):
//     +1000 HU at (150, 160), +340 HU at (360, 170), +50 HU at (256, 380);
//     TTF(f) = exp(-2 pi^2 sigma^2 f^2) times the pixel aperture:
//     f50 = 0.3036 c/mm, f10 = 0.5531 c/mm (discTtfFrequency)
// All as CT DICOM with rescale intercept -1024 and slope 1.
#include "ct/ctslice.h"
#include "ct/phantom.h"

#include <cstdio>
#include <string>

bool writeCtSamples(const std::string& dir)
{
    using namespace tarven::ct;
    auto save = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    };
    constexpr int n = 512;
    constexpr double spacing = 0.5;
    std::vector<double> inserts(static_cast<std::size_t>(n) * n, 0.0);
    phantom::addBlurredDisc(inserts, n, n, 150, 160, 25, 1.2, 1000);
    phantom::addBlurredDisc(inserts, n, n, 360, 170, 25, 1.2, 340);
    phantom::addBlurredDisc(inserts, n, n, 256, 380, 25, 1.2, 50);
    for (int k = 1; k <= 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/ct_noise_%02d.dcm", k);
        const auto noise = phantom::rampNoise(n, n, 0.0, 20.0, 0.15, 500 + static_cast<std::uint32_t>(k));
        if (!save(dir + name, ctDicomBytes(noise, n, n, spacing, "ramp-filtered noise, peak 0.3 c/mm")))
            return false;
        std::snprintf(name, sizeof name, "/ct_ttf_%02d.dcm", k);
        std::vector<double> img = phantom::whiteNoise(n, n, 0.0, 5.0, 600 + static_cast<std::uint32_t>(k));
        for (std::size_t i = 0; i < img.size(); ++i)
            img[i] += inserts[i];
        if (!save(dir + name, ctDicomBytes(img, n, n, spacing, "three inserts, Gaussian blur sigma 0.6 mm")))
            return false;
    }
    return true;
}
