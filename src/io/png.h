#pragma once
// PNG files written directly with zlib: the display image of the command
// line without a GUI toolkit. A grey image is written as 8-bit grey (a third
// of the bytes of RGB), compressed at a fast level.
#include <cstdint>
#include <vector>

namespace tarven {

// PNG of a width x height image, rows top to bottom, `stride` bytes apart,
// `channels` bytes per pixel: 1 (8-bit grey) or 3 (8-bit R, G, B). Throws
// Error for a size PNG cannot hold or a compression failure.
std::vector<std::uint8_t> encodePng(const std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                                    std::int64_t stride, int channels);

// A 24-bit bitmap as PNG: 8-bit grey when every pixel has R = G = B (what
// the grey renderer draws), 8-bit RGB otherwise, so no colour is ever lost.
std::vector<std::uint8_t> encodeRgbAsPng(const std::uint8_t* bits, std::int64_t width, std::int64_t height,
                                         std::int64_t stride);

} // namespace tarven
