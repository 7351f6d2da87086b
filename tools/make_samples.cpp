// Writes the sample raw images the README uses: deterministic test phantoms of
// 16-bit little-endian pixels behind a header.
//
//   tarven-samples DIR
//
// DIR/phantom_512x512_h2048.raw  512 x 512 behind a 2048-byte header (526336 bytes)
// DIR/phantom_256x256.raw        256 x 256, no header
// DIR/phantom_512x512.dcm        the 512 x 512 phantom as a CT DICOM file
//                                (explicit VR little endian, signed HU values,
//                                pixel spacing 0.5 mm, window 40 / 400)
// DIR/slit_512x512.dcm           a vertical slit with a Gaussian line spread
//                                function, sigma 2 pixels (1 mm), on 0 HU, brightest
//                                in row 256: FWHM 2.355 mm, MTF exp(-2 pi^2 f^2):
//                                0.454 at 0.2 c/mm, 0.0072 at 0.5 c/mm
// DIR/edge_<angle>deg_<rising|falling>[_noisy].dcm
//                                tilted edges for the presampled MTF, 1.5, 2, 3, 5
//                                and 8 degrees (see writeEdgeSamples)
// DIR/slit_3deg[_noisy].dcm      a tilted slit 0.15 mm wide, likewise
// DIR/noise_512x512.dcm          white Gaussian noise, SD 10 HU around 0 HU:
//                                a flat Wiener spectrum of SD^2 * 0.5^2 = 25 HU^2 mm^2
//                                (same header as the phantom)
// DIR/poisson_flat_1..4.dcm,     an ideal counting detector's flat and edge images with a known
// DIR/poisson_edge_1024.dcm      DQE(f) = sinc²(f Δ) (see tools/noise_samples.cpp)
// DIR/ct_noise_*.dcm, ct_ttf_*.dcm CT noise and insert slices with known NPS
//                                and TTF (see make_samples_ct.cpp)
#include "dicom/samplewriter.h"
#include "presampled/phantom.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The DQE samples (tools/noise_samples.cpp).
bool writeNoiseSamples(const std::string& dir);

namespace {

// A water disc with low-contrast rods, a thin bright slit for MTF and mild
// Gaussian noise, on a dark surround; values sit around the default window
// (width 600, level 600).
std::vector<std::uint16_t> phantom(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 12.0);
    std::vector<std::uint16_t> px(static_cast<std::size_t>(n) * n);
    const double c = (n - 1) / 2.0, radius = 0.42 * n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x - c, dy = y - c;
            double v = 100;
            if (dx * dx + dy * dy < radius * radius) {
                v = 600;
                for (int k = 0; k < 6; ++k) {
                    const double a = k * M_PI / 3, rx = c + 0.25 * n * std::cos(a), ry = c + 0.25 * n * std::sin(a);
                    const double rr = 0.035 * n;
                    if ((x - rx) * (x - rx) + (y - ry) * (y - ry) < rr * rr)
                        v += 20.0 * (k + 1);
                }
                if (x == static_cast<int>(c) + n / 16 && std::abs(dy) < 0.15 * n)
                    v = 1500; // the slit
            }
            v += noise(rng);
            px[static_cast<std::size_t>(y) * n + x] = static_cast<std::uint16_t>(std::lround(std::fmax(0.0, v)));
        }
    return px;
}

// The slit sample in HU: a Gaussian profile across columns, centred between
// two columns so that the sampled LSF is not symmetric about one pixel; its
// height falls off from row 256 so that the table maximum lies in the middle
// and line counts above 1 find lines on both sides.
std::vector<std::uint16_t> slitImage(int n)
{
    constexpr double sigma = 2.0, centre = 256.3;
    std::vector<std::uint16_t> px(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = x - centre, peak = 2000.0 - 2.0 * std::abs(y - n / 2);
            const auto v = static_cast<std::int16_t>(std::lround(peak * std::exp(-d * d / (2 * sigma * sigma))));
            px[static_cast<std::size_t>(y) * n + x] = static_cast<std::uint16_t>(v);
        }
    return px;
}

// The noise sample in HU: independent Gaussian values, SD 10.
std::vector<std::uint16_t> noiseImage(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 10.0);
    std::vector<std::uint16_t> px(static_cast<std::size_t>(n) * n);
    for (auto& v : px)
        v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(noise(rng))));
    return px;
}

// The CT samples: signed HU values, pixel spacing 0.5 mm, window 40 / 400.
bool writeDicom(const std::string& path, const std::vector<std::uint16_t>& hu, int n)
{
    tarven::dicom::SampleImage im;
    im.sopClassUid = "1.2.840.10008.5.1.4.1.1.2";
    im.instanceUid = "1.2.826.0.1.3680043.10.1071.1.1";
    im.implementationVersion = true;
    im.modality = "CT";
    im.texts = {{0x0008, 0x0070, "LO", "TARVEN phantom"}, {0x0010, 0x0010, "PN", "Phantom^Sample"},
                {0x0010, 0x0020, "LO", "PH0001"},         {0x0018, 0x0050, "DS", "5"},
                {0x0018, 0x0060, "DS", "120"},            {0x0018, 0x1100, "DS", "256"},
                {0x0018, 0x1210, "SH", "STD"}};
    im.columns = n;
    im.rows = n;
    im.pixelSpacing = "0.5\\0.5";
    im.signedPixels = true;
    im.windowCentre = "40";
    im.windowWidth = "400";
    im.rescaleIntercept = "0";
    im.rescaleSlope = "1";
    im.pixels = hu;
    return tarven::dicom::writeSampleDicom(path, im);
}

bool write(const std::string& path, std::size_t header, const std::vector<std::uint16_t>& px)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<std::uint8_t> bytes(header, 0);
    for (std::size_t i = 0; i < header && i < 32; ++i)
        bytes[i] = static_cast<std::uint8_t>("TARVEN sample raw header\0\0\0\0\0\0\0"[i]);
    for (std::uint16_t v : px) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// ---- presampled MTF samples: tilted edges and slits with known answers

// A radiograph-like DICOM file (explicit VR little endian, unsigned 16-bit,
// pixel spacing in mm) for the edge samples.
bool writeRadiograph(const std::string& path, const std::vector<double>& px, int cols, int rows, const char* spacing)
{
    tarven::dicom::SampleImage im;
    im.sopClassUid = "1.2.840.10008.5.1.4.1.1.1.1"; // digital X-ray image
    im.instanceUid = "1.2.826.0.1.3680043.10.1071.2." +
                     std::to_string(std::hash<std::string>{}(path.substr(path.find_last_of('/') + 1)) % 1000000);
    im.implementationVersion = true;
    im.modality = "DX";
    im.texts = {{0x0008, 0x0070, "LO", "TARVEN edge phantom"},
                {0x0010, 0x0010, "PN", "Phantom^Edge"},
                {0x0010, 0x0020, "LO", "PH0002"},
                {0x0018, 0x0060, "DS", "70"}};
    im.columns = cols;
    im.rows = rows;
    im.pixelSpacing = std::string(spacing) + "\\" + spacing;
    im.windowCentre = "12500";
    im.windowWidth = "20000";
    im.rescaleIntercept = "0";
    im.rescaleSlope = "1";
    im.pixels.reserve(px.size());
    for (double d : px)
        im.pixels.push_back(static_cast<std::uint16_t>(d));
    return tarven::dicom::writeSampleDicom(path, im);
}

// Edges blurred by a Gaussian of sigma 0.5 pixel (0.05 mm) and integrated
// over the 0.1 mm pixels, plateaus 5000 and 20000, 256 columns x 512 rows,
// the edge along the columns through the centre (0.3 pixel right of it):
// MTF(f) = exp(-2 pi^2 (0.05 mm)^2 f^2) |sinc(0.1 mm f)|, 0.185 at the
// Nyquist frequency 5 c/mm, MTF50 3.23 c/mm, MTF10 5.81 c/mm (the phantom's own MTF, see
// presampled/phantom.h). A tilted slit 1.5 pixels wide likewise.
bool writeEdgeSamples(const std::string& dir)
{
    using tarven::presampled::EdgePhantom;
    bool ok = true;
    for (double angle : {1.5, 2.0, 3.0, 5.0, 8.0})
        for (bool rising : {true, false})
            for (bool noise : {false, true}) {
                EdgePhantom s;
                s.width = 256;
                s.height = 512;
                s.angleDeg = angle;
                s.rising = rising;
                s.low = 5000;
                s.high = 20000;
                s.noise = noise;
                s.seed = 7;
                char name[96];
                std::snprintf(name, sizeof name, "/edge_%gdeg_%s%s.dcm", angle, rising ? "rising" : "falling",
                              noise ? "_noisy" : "");
                ok = ok && writeRadiograph(dir + name, tarven::presampled::renderPhantom(s), s.width, s.height, "0.1");
            }
    for (bool noise : {false, true}) {
        EdgePhantom s;
        s.width = 256;
        s.height = 512;
        s.angleDeg = 3;
        s.slitWidth = 1.5;
        s.low = 1000;
        s.high = 20000;
        s.noise = noise;
        s.seed = 7;
        ok = ok && writeRadiograph(dir + (noise ? "/slit_3deg_noisy.dcm" : "/slit_3deg.dcm"),
                                   tarven::presampled::renderPhantom(s), s.width, s.height, "0.1");
    }
    return ok;
}

} // namespace

// CT samples for the AAPM TG-233 measurements (make_samples_ct.cpp).
bool writeCtSamples(const std::string& dir);

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (!write(dir + "/phantom_512x512_h2048.raw", 2048, phantom(512, 1)) ||
        !write(dir + "/phantom_256x256.raw", 0, phantom(256, 2))) {
        std::perror("tarven-samples");
        return 1;
    }
    // The same phantom in Hounsfield units: 600 -> water (0 HU), 100 -> -500 HU.
    std::vector<std::uint16_t> hu;
    for (std::uint16_t v : phantom(512, 1))
        hu.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(v - 600)));
    if (!writeDicom(dir + "/phantom_512x512.dcm", hu, 512)) {
        std::perror("tarven-samples");
        return 1;
    }
    // The two samples with known answers for checking the MTF and the
    // Wiener spectrum (the README's worked example).
    if (!writeDicom(dir + "/slit_512x512.dcm", slitImage(512), 512) ||
        !writeDicom(dir + "/noise_512x512.dcm", noiseImage(512, 7), 512)) {
        std::perror("tarven-samples");
        return 1;
    }
    if (!writeNoiseSamples(dir)) {
        std::perror("tarven-samples");
        return 1;
    }
    if (!writeEdgeSamples(dir)) {
        std::perror("tarven-samples");
        return 1;
    }
    if (!writeCtSamples(dir)) {
        std::perror("tarven-samples");
        return 1;
    }
    return 0;
}
