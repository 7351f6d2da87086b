#include "io/png.h"

#include "common/errors.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace tarven {

namespace {

void putU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Writes length, type, data and the CRC of type + data at p; returns the end.
std::uint8_t* putChunk(std::uint8_t* p, const char (&type)[5], const std::uint8_t* data, std::size_t size)
{
    putU32(p, static_cast<std::uint32_t>(size));
    std::memcpy(p + 4, type, 4);
    if (size > 0)
        std::memcpy(p + 8, data, size);
    putU32(p + 8 + size, static_cast<std::uint32_t>(crc32(0L, p + 4, static_cast<uInt>(size + 4))));
    return p + 12 + size;
}

} // namespace

std::vector<std::uint8_t> encodePng(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                    std::int64_t stride, int channels)
{
    if (channels != 1 && channels != 3)
        throw Error("PNG: 1 or 3 channels");
    // PNG sizes are 31-bit; zlib counts in 32 bits: keep the raw data well
    // inside both.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF ||
        (width * channels + 1) * height > std::numeric_limits<std::int32_t>::max() / 2 || stride < width * channels)
        throw Error("the image is too large or empty for a PNG file");
    const auto rowBytes = static_cast<std::size_t>(width * channels);

    // Filter type 0 (none) on every row: the display's flat regions and grey
    // ramps compress well as they are at the fast level, and no filter pass
    // is spent.
    const std::size_t rawSize = (rowBytes + 1) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> raw(rawSize);
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        row[0] = 0;
        std::memcpy(row + 1, pixels + y * stride, rowBytes);
    }

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        throw Error("PNG: the compressor could not start");
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(rawSize)));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(rawSize);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&z, Z_FINISH);
    const std::size_t packedSize = packed.size() - z.avail_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw Error("PNG: the image could not be compressed");

    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t ihdr[13];
    putU32(ihdr, static_cast<std::uint32_t>(width));
    putU32(ihdr + 4, static_cast<std::uint32_t>(height));
    ihdr[8] = 8;                        // bit depth
    ihdr[9] = channels == 1 ? 0 : 2;    // colour type: grey or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filtering, no interlace
    std::vector<std::uint8_t> out(8 + (12 + sizeof ihdr) + (12 + packedSize) + 12);
    std::memcpy(out.data(), signature, 8);
    std::uint8_t* p = putChunk(out.data() + 8, "IHDR", ihdr, sizeof ihdr);
    p = putChunk(p, "IDAT", packed.data(), packedSize);
    putChunk(p, "IEND", nullptr, 0);
    return out;
}

std::vector<std::uint8_t> encodeRgbAsPng(const std::uint8_t* bits, std::int64_t width, std::int64_t height,
                                         std::int64_t stride)
{
    if (width <= 0 || height <= 0 || stride < width * 3)
        return encodePng(bits, width, height, stride, 3); // refused there with its message
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* p = bits + y * stride;
        std::uint8_t* g = grey.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x, p += 3) {
            if (p[0] != p[1] || p[0] != p[2])
                return encodePng(bits, width, height, stride, 3);
            g[x] = p[0];
        }
    }
    return encodePng(grey.data(), width, height, width, 1);
}

} // namespace tarven
