// PNG files written with zlib: a decoder's view of them (chunks, CRCs, the
// inflated rows) must give back exactly the pixels that went in.
#include "common/errors.h"
#include "io/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    int colourType = -1;
    std::vector<std::uint8_t> pixels; // rows without their filter bytes
};

// A minimal reader for what the writer may produce: every chunk's CRC is
// checked, IDAT inflated, each row's filter byte must be 0 (none).
Decoded decode(const std::vector<std::uint8_t>& png)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(png.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    Decoded d;
    std::vector<std::uint8_t> idat;
    std::size_t at = 8;
    std::string last;
    while (at + 12 <= png.size()) {
        const std::uint32_t len = be32(&png[at]);
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at) + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        EXPECT_LE(at + 12 + len, png.size());
        const std::uint8_t* data = &png[at + 8];
        EXPECT_EQ(crc32(0, &png[at + 4], len + 4), be32(data + len)) << type;
        if (type == "IHDR") {
            d.width = be32(data);
            d.height = be32(data + 4);
            EXPECT_EQ(data[8], 8); // bit depth
            d.colourType = data[9];
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + len);
        }
        last = type;
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(last, "IEND");
    const std::size_t channels = d.colourType == 0 ? 1 : 3;
    const std::size_t rowBytes = d.width * channels + 1;
    std::vector<std::uint8_t> raw(rowBytes * d.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    for (std::uint32_t y = 0; y < d.height; ++y) {
        EXPECT_EQ(raw[y * rowBytes], 0);
        d.pixels.insert(d.pixels.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * rowBytes + 1),
                        raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    }
    return d;
}

TEST(Png, GreyDisplayIsWrittenAsEightBitGreyWithEveryPixel)
{
    // 5 x 3 grey pixels in an RGB bitmap with padding at the end of each row.
    const std::int64_t w = 5, h = 3, stride = 17;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(stride * h), 0xEE);
    std::vector<std::uint8_t> expected;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            const auto g = static_cast<std::uint8_t>(y * 80 + x * 7);
            for (int c = 0; c < 3; ++c)
                rgb[static_cast<std::size_t>(y * stride + x * 3 + c)] = g;
            expected.push_back(g);
        }
    const Decoded d = decode(tarven::encodeRgbAsPng(rgb.data(), w, h, stride));
    EXPECT_EQ(d.width, 5u);
    EXPECT_EQ(d.height, 3u);
    EXPECT_EQ(d.colourType, 0);
    EXPECT_EQ(d.pixels, expected);
}

TEST(Png, OneColouredPixelKeepsTheImageInColour)
{
    std::vector<std::uint8_t> rgb(2 * 2 * 3, 100);
    rgb[3 * 3 + 2] = 101; // the last pixel's blue
    const Decoded d = decode(tarven::encodeRgbAsPng(rgb.data(), 2, 2, 6));
    EXPECT_EQ(d.colourType, 2);
    EXPECT_EQ(d.pixels, rgb);
}

TEST(Png, EmptyOrOversizedImagesAreRefused)
{
    const std::uint8_t px[3] = {};
    EXPECT_THROW(tarven::encodeRgbAsPng(px, 0, 1, 3), tarven::Error);
    EXPECT_THROW(tarven::encodeRgbAsPng(px, 1, 0, 3), tarven::Error);
    EXPECT_THROW(tarven::encodePng(px, 1, 1, 1, 2), tarven::Error);
    EXPECT_THROW(tarven::encodePng(px, 1LL << 40, 1, 1LL << 40, 1), tarven::Error);
}

} // namespace
