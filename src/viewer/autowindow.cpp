#include "viewer/autowindow.h"

#include "viewer/roi.h"

#include <algorithm>
#include <vector>

namespace tarven {

std::int64_t widenWindow(std::int64_t w)
{
    if (w >= 30 && w < 50)
        w *= 2;
    if (w >= 20 && w < 30)
        w *= 3;
    if (w < 20)
        w *= 4;
    return w;
}

namespace {
// Minimum and maximum of one row of words: the single pass over a large
// image, kept simple enough for the compiler to vectorise.
template <bool Swap>
void rowExtremes(const std::uint8_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi)
{
    auto value = [](const std::uint8_t* q) -> std::int32_t { return storedValue<Swap>(q); };
    std::int32_t l = lo, h = hi;
    // Blocks of a fixed length let the compiler vectorise the inner loop.
    constexpr std::int64_t block = 64;
    std::int64_t i = 0;
    for (; i + block <= n; i += block) {
        const std::uint8_t* q = p + 2 * i;
        std::int32_t bl = l, bh = h;
        for (int k = 0; k < block; ++k) {
            const std::int32_t v = value(q + 2 * k);
            bl = v < bl ? v : bl;
            bh = v > bh ? v : bh;
        }
        l = bl;
        h = bh;
    }
    for (; i < n; ++i) {
        const std::int32_t v = value(p + 2 * i);
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
}

// The first pass of the histogram estimate over one row: its values added to
// the column sums (32 bits hold a column of at most 512 values), the row's own
// sum returned, the extremes updated. Kept free of stores the compiler cannot
// see through, so that it vectorises.
template <bool Swap>
std::int64_t rowSums(const std::uint8_t* __restrict p, std::int64_t n, std::int32_t* __restrict col,
                     std::int32_t& lo, std::int32_t& hi)
{
    std::int32_t l = lo, h = hi, s = 0; // a row of at most 512 values fits 32 bits too
    for (std::int64_t x = 0; x < n; ++x) {
        const std::int32_t v = storedValue<Swap>(p + 2 * x);
        col[x] += v;
        s += v;
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
    return s;
}
} // namespace

AutoWindow autoWindow(const PixelAccess& pixels, std::int64_t matrixX, std::int64_t matrixY, bool monochrome1)
{
    AutoWindow r;
    const PixelRegion region = clipToPixelData({0, 0, matrixX, matrixY}, matrixX, matrixY, pixels);
    if (region.empty())
        return r; // nothing to measure: the caller keeps the window
    r.found = true;

    // Only the histogram estimate needs the row and column sums, and it runs
    // only for images of at most 512 x 512; a large image takes one pass for
    // its extremes. The sums are 64-bit: there is no limit on the matrix.
    const bool estimate = matrixX <= 512 && matrixY <= 512;
    std::int32_t lo = *pixels.value(region.left, region.top), hi = lo;
    std::vector<std::int64_t> colSum, rowSum;
    if (estimate) {
        // Integer sums: any order gives the same totals.
        colSum.assign(static_cast<std::size_t>(matrixX), 0);
        rowSum.assign(static_cast<std::size_t>(matrixY), 0);
        std::vector<std::int32_t> col(static_cast<std::size_t>(region.width), 0);
        const std::uint8_t* base = pixels.bytes().data();
        for (std::int64_t y = region.top; y < region.top + region.height; ++y) {
            const std::uint8_t* p = base + pixels.offset(region.left, y);
            rowSum[static_cast<std::size_t>(y)] = pixels.swapped() ? rowSums<true>(p, region.width, col.data(), lo, hi)
                                                                   : rowSums<false>(p, region.width, col.data(), lo, hi);
        }
        for (std::int64_t x = 0; x < region.width; ++x)
            colSum[static_cast<std::size_t>(region.left + x)] = col[static_cast<std::size_t>(x)];
    } else {
        const std::uint8_t* base = pixels.bytes().data();
        for (std::int64_t y = region.top; y < region.top + region.height; ++y) {
            const std::uint8_t* p = base + pixels.offset(region.left, y);
            if (pixels.swapped())
                rowExtremes<true>(p, region.width, lo, hi);
            else
                rowExtremes<false>(p, region.width, lo, hi);
        }
    }
    r.minimum = lo;
    r.maximum = hi;
    r.low = lo;
    r.high = hi;
    r.centre = 0;

    if (estimate) {
        const auto [cMin, cMax] = std::minmax_element(colSum.begin(), colSum.end());
        const auto [rMin, rMax] = std::minmax_element(rowSum.begin(), rowSum.end());
        const std::int64_t cThr = *cMin + ((*cMax - *cMin) * 90) / 100;
        const std::int64_t rThr = *rMin + ((*rMax - *rMin) * 90) / 100;
        std::vector<std::int32_t> count(static_cast<std::size_t>(hi - lo + 1), 0);
        bool counted = false;
        std::int64_t dLo = 0, dHi = 0;
        // Only the pixels where a bright row crosses a bright column count.
        std::vector<std::int64_t> brightColumns;
        for (std::int64_t x = region.left; x < region.left + region.width; ++x)
            if (colSum[static_cast<std::size_t>(x)] > cThr)
                brightColumns.push_back(x - region.left);
        const std::uint8_t* base = pixels.bytes().data();
        for (std::int64_t y = region.top; y < region.top + region.height; ++y) {
            if (rowSum[static_cast<std::size_t>(y)] <= rThr || brightColumns.empty())
                continue;
            const std::uint8_t* p = base + pixels.offset(region.left, y);
            for (const std::int64_t x : brightColumns) {
                const std::int64_t d =
                    (pixels.swapped() ? storedValue<true>(p + 2 * x) : storedValue<false>(p + 2 * x)) - std::int64_t{lo};
                ++count[static_cast<std::size_t>(d)];
                dLo = counted ? std::min(dLo, d) : d;
                dHi = std::max(dHi, d);
                counted = true;
            }
        }
        std::int64_t peak = 0;
        std::int32_t best = 0;
        for (std::int64_t d = 0; d <= dHi; ++d)
            if (count[static_cast<std::size_t>(d)] > best) {
                best = count[static_cast<std::size_t>(d)];
                peak = d;
            }
        const std::int32_t t = best / 20;
        std::int64_t first = 0, last = 0;
        bool any = false;
        if (counted)
            for (std::int64_t d = dLo; d <= dHi; ++d)
                if (count[static_cast<std::size_t>(d)] > t) {
                    if (!any)
                        first = d;
                    last = d;
                    any = true;
                }
        r.low = static_cast<std::int32_t>(first + lo);
        r.high = static_cast<std::int32_t>(last + lo);
        r.centre = static_cast<std::int32_t>(peak + lo);
    }

    const bool m = monochrome1 || (matrixX > 512 && matrixY > 512);
    r.width = widenWindow(m ? r.high : std::int64_t{r.high} - r.low + 1);
    r.level = m ? (std::int64_t{r.high} + r.low) / 2 : r.centre;
    return r;
}

} // namespace tarven
