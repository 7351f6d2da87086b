// The DQE samples of tarven-samples: an ideal photon-counting detector (independent Poisson
// counts, square 0.1 mm pixels) at RQA5 (q = 29653 1/(mm² µGy)) and K_a = 2.5 µGy, so q·K_a·Δ² =
// 741.3 counts a pixel:
//   DIR/poisson_flat_1.dcm ..  four 1250 x 1250 flat images of one exposure (the standard's
//   DIR/poisson_flat_4.dcm     125 mm x 125 mm): NNPS = 1/(q K_a) = 1.349E-5 mm²
//   DIR/poisson_edge_1024.dcm  1024 x 1024 at 25 µGy, an opaque edge through the centre tilted
//                              1.5 degrees from the columns, open to the right: presampled
//                              MTF = |sinc(f Δ)| (the standard's 100 mm x 50 mm ROI: 262 12 500 1000)
// Together DQE(f) = sinc²(f Δ): 1 at zero, 0.405 at the Nyquist frequency 5 c/mm.
#include "dicom/samplewriter.h"
#include "noise/phantoms.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool writeDx(const std::string& path, const std::vector<double>& counts, int n, const char* instance)
{
    double sum = 0;
    for (double c : counts) sum += c;
    const std::string window = std::to_string(std::lround(sum / static_cast<double>(counts.size())));
    tarven::dicom::SampleImage im;
    im.sopClassUid = "1.2.840.10008.5.1.4.1.1.1.1"; // digital X-ray image, for presentation
    im.instanceUid = instance;
    im.modality = "DX";
    im.texts = {{0x0008, 0x0070, "LO", "TARVEN counting detector"},
                {0x0010, 0x0010, "PN", "Phantom^DQE"},
                {0x0010, 0x0020, "LO", "PH0002"}};
    im.columns = n;
    im.rows = n;
    im.pixelSpacing = "0.1\\0.1";
    im.windowCentre = window;
    im.windowWidth = window;
    im.pixels.reserve(counts.size());
    for (double c : counts)
        im.pixels.push_back(static_cast<std::uint16_t>(std::lround(std::fmin(c, 32767.0))));
    return tarven::dicom::writeSampleDicom(path, im);
}

} // namespace

bool writeNoiseSamples(const std::string& dir)
{
    const double quantaPerMm2 = 29653.0 * 2.5, pixel = 0.1;
    for (int k = 1; k <= 4; ++k) {
        const std::string instance = "1.2.826.0.1.3680043.10.1071.14." + std::to_string(k);
        if (!writeDx(dir + "/poisson_flat_" + std::to_string(k) + ".dcm",
                     tarven::noise::poissonFlat(1250, 1250, quantaPerMm2, pixel, 13 + k), 1250, instance.c_str()))
            return false;
    }
    // The edge at ten times the kerma (the MTF does not depend on it; the edge's noise does).
    return writeDx(dir + "/poisson_edge_1024.dcm",
                   tarven::noise::poissonEdge(1024, 1024, 10 * quantaPerMm2, pixel, 1.5, 12), 1024,
                   "1.2.826.0.1.3680043.10.1071.14.5");
}
