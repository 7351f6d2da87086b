// The DQE samples of tarven-samples: an ideal photon-counting detector (independent Poisson
// counts, square 0.1 mm pixels) at RQA5 (q = 29653 1/(mm² µGy)) and K_a = 2.5 µGy, so q·K_a·Δ² =
// 741.3 counts a pixel:
//   DIR/poisson_flat_1.dcm ..  four 1250 x 1250 flat images of one exposure (the standard's
//   DIR/poisson_flat_4.dcm     125 mm x 125 mm): NNPS = 1/(q K_a) = 1.349E-5 mm²
//   DIR/poisson_edge_1024.dcm  1024 x 1024 at 25 µGy, an opaque edge through the centre tilted
//                              1.5 degrees from the columns, open to the right: presampled
//                              MTF = |sinc(f Δ)| (the standard's 100 mm x 50 mm ROI: 262 12 500 1000)
// Together DQE(f) = sinc²(f Δ): 1 at zero, 0.405 at the Nyquist frequency 5 c/mm.
#include "noise/phantoms.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void put(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t elem, const char* vr,
         std::vector<std::uint8_t> value)
{
    if (value.size() % 2) value.push_back(vr[0] == 'U' && vr[1] == 'I' ? 0 : ' ');
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(group);
    u16(elem);
    out.push_back(static_cast<std::uint8_t>(vr[0]));
    out.push_back(static_cast<std::uint8_t>(vr[1]));
    const std::string v(vr);
    if (v == "OB" || v == "OW") {
        u16(0);
        const auto n = static_cast<std::uint32_t>(value.size());
        u16(static_cast<std::uint16_t>(n & 0xFFFF));
        u16(static_cast<std::uint16_t>(n >> 16));
    } else {
        u16(static_cast<std::uint16_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

std::vector<std::uint8_t> str(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> us(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

bool writeDx(const std::string& path, const std::vector<double>& counts, int n, const char* instance)
{
    double sum = 0;
    for (double c : counts) sum += c;
    const std::string window = std::to_string(std::lround(sum / static_cast<double>(counts.size())));
    std::vector<std::uint8_t> meta, out(128, 0);
    const char* sop = "1.2.840.10008.5.1.4.1.1.1.1"; // digital X-ray image, for presentation
    put(meta, 0x0002, 0x0001, "OB", {0, 1});
    put(meta, 0x0002, 0x0002, "UI", str(sop));
    put(meta, 0x0002, 0x0003, "UI", str(instance));
    put(meta, 0x0002, 0x0010, "UI", str("1.2.840.10008.1.2.1"));
    put(meta, 0x0002, 0x0012, "UI", str("1.2.826.0.1.3680043.10.1071"));
    for (char c : std::string("DICM")) out.push_back(static_cast<std::uint8_t>(c));
    const auto len = static_cast<std::uint32_t>(meta.size());
    put(out, 0x0002, 0x0000, "UL", {static_cast<std::uint8_t>(len & 0xFF), static_cast<std::uint8_t>(len >> 8), 0, 0});
    out.insert(out.end(), meta.begin(), meta.end());
    put(out, 0x0008, 0x0016, "UI", str(sop));
    put(out, 0x0008, 0x0018, "UI", str(instance));
    put(out, 0x0008, 0x0060, "CS", str("DX"));
    put(out, 0x0008, 0x0070, "LO", str("TARVEN counting detector"));
    put(out, 0x0010, 0x0010, "PN", str("Phantom^DQE"));
    put(out, 0x0010, 0x0020, "LO", str("PH0002"));
    put(out, 0x0028, 0x0002, "US", us(1));
    put(out, 0x0028, 0x0004, "CS", str("MONOCHROME2"));
    put(out, 0x0028, 0x0010, "US", us(static_cast<std::uint16_t>(n)));
    put(out, 0x0028, 0x0011, "US", us(static_cast<std::uint16_t>(n)));
    put(out, 0x0028, 0x0030, "DS", str("0.1\\0.1"));
    put(out, 0x0028, 0x0100, "US", us(16));
    put(out, 0x0028, 0x0101, "US", us(16));
    put(out, 0x0028, 0x0102, "US", us(15));
    put(out, 0x0028, 0x0103, "US", us(0));
    put(out, 0x0028, 0x1050, "DS", str(window));
    put(out, 0x0028, 0x1051, "DS", str(window));
    std::vector<std::uint8_t> px;
    px.reserve(counts.size() * 2);
    for (double c : counts) {
        const auto v = static_cast<std::uint16_t>(std::lround(std::fmin(c, 32767.0)));
        px.push_back(static_cast<std::uint8_t>(v & 0xFF));
        px.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    put(out, 0x7FE0, 0x0010, "OW", px);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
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
