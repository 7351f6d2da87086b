#include "viewer/stats.h"

#include "common/numeric.h"

#include <algorithm>
#include <charconv>

namespace tarven {

namespace {
void appendInt(std::string& s, std::int64_t v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, res.ptr);
}
} // namespace

namespace {

// The first byte of image row y's region when the whole row lies inside the
// bytes, otherwise nothing.
const std::uint8_t* wholeRow(const PixelAccess& pixels, const PixelRegion& g, std::int64_t y)
{
    const std::int64_t first = pixels.offset(g.left, y);
    const std::int64_t last = pixels.offset(g.left + g.width - 1, y);
    if (pixels.containsOffset(first) && pixels.containsOffset(last) && last - first == 2 * (g.width - 1))
        return pixels.bytes().data() + first;
    return nullptr;
}

// The values of image row y, columns left .. left + width - 1, into out: by
// pointer when the whole row lies inside the bytes, otherwise pixel by pixel
// (a pixel outside the bytes would be a caller's fault and counts as 0).
void rowValues(const PixelAccess& pixels, const StatsRequest& q, std::int64_t y, std::int32_t* out)
{
    const PixelRegion& g = q.region;
    if (const std::uint8_t* p = wholeRow(pixels, g, y)) {
        if (pixels.swapped())
            for (std::int64_t x = 0; x < g.width; ++x)
                out[x] = storedValue<true>(p + 2 * x);
        else
            for (std::int64_t x = 0; x < g.width; ++x)
                out[x] = storedValue<false>(p + 2 * x);
    } else {
        for (std::int64_t x = 0; x < g.width; ++x)
            out[x] = pixels.value(g.left + x, y).value_or(0);
    }
    if (q.rescale)
        for (std::int64_t x = 0; x < g.width; ++x)
            out[x] = rescaleValue(static_cast<std::int16_t>(out[x]), q.slope, q.intercept);
}

// The same sum straight from the words of a row: the conversion costs nothing
// beside the chain of additions.
template <bool Swap>
[[gnu::noinline]] double addSquaredDeviationsOfWords(const std::uint8_t* p, std::int64_t n, double mean, double sum)
{
    for (std::int64_t x = 0; x < n; ++x) {
        const std::int32_t v = storedValue<Swap>(p + 2 * x);
        sum += (v - mean) * (v - mean);
    }
    return sum;
}

// The sum, minimum and maximum of a row's words, straight from the bytes: the
// 16-bit values are summed in 32 bits (exact for rows of up to 65,536
// pixels) and compared as 16-bit words, which vectorises to whole registers
// of words.
template <bool Swap>
[[gnu::noinline]] std::int64_t sumMinMaxOfWords(const std::uint8_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi)
{
    std::int32_t sum = 0;
    auto rowLo = static_cast<std::int16_t>(lo), rowHi = static_cast<std::int16_t>(hi);
    for (std::int64_t x = 0; x < n; ++x) {
        const std::int16_t v = storedValue<Swap>(p + 2 * x);
        sum += v;
        rowLo = v < rowLo ? v : rowLo;
        rowHi = v > rowHi ? v : rowHi;
    }
    lo = rowLo;
    hi = rowHi;
    return sum;
}

// sum + (v[0] - mean)^2 + (v[1] - mean)^2 + ..., added one by one. A
// function of its own so that the running sum stays in a register: the
// additions depend on each other, and a sum kept in memory would add a store
// and a load to each of them.
[[gnu::noinline]] double addSquaredDeviations(const std::int32_t* v, std::int64_t n, double mean, double sum)
{
    for (std::int64_t x = 0; x < n; ++x)
        sum += (v[x] - mean) * (v[x] - mean);
    return sum;
}

} // namespace

RoiStatistics roiStatistics(const PixelAccess& pixels, const StatsRequest& q)
{
    const PixelRegion& g = q.region;
    if (g.empty())
        floatDiv(0, 0); // a ROI without pixels: the division of the mean fails
    std::vector<std::int32_t> row(static_cast<std::size_t>(g.width));
    std::int32_t* const v = row.data();

    RoiStatistics r;
    // The sum of 16-bit values over any region that fits in memory stays far
    // below 2^53: summed in 64-bit integers it is exact, and so is every
    // partial sum of the same values added one by one in double precision.
    // The integer sum converted once is therefore the same double.
    std::int64_t sum = 0;
    std::int32_t lo = 0, hi = 0;
    if (q.pixelTable)
        r.text.reserve(static_cast<std::size_t>(std::min<std::int64_t>(g.width * g.height * 6, std::int64_t{1} << 26)));
    // Words straight from the bytes where nothing else needs the values.
    const bool wordsAlone = !q.rescale && !q.pixelTable && g.width <= 65536;
    for (std::int64_t y = g.top; y < g.top + g.height; ++y) {
        if (const std::uint8_t* p = wordsAlone ? wholeRow(pixels, g, y) : nullptr) {
            if (y == g.top)
                lo = hi = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(pixels.swapped() ? (p[1] | (p[0] << 8)) : (p[0] | (p[1] << 8))));
            sum += pixels.swapped() ? sumMinMaxOfWords<true>(p, g.width, lo, hi)
                                    : sumMinMaxOfWords<false>(p, g.width, lo, hi);
            continue;
        }
        rowValues(pixels, q, y, v);
        if (y == g.top)
            lo = hi = v[0];
        std::int64_t rowSum = 0;
        std::int32_t rowLo = lo, rowHi = hi;
        for (std::int64_t x = 0; x < g.width; ++x) {
            rowSum += v[x];
            rowLo = v[x] < rowLo ? v[x] : rowLo;
            rowHi = v[x] > rowHi ? v[x] : rowHi;
        }
        sum += rowSum;
        lo = rowLo;
        hi = rowHi;
        if (q.pixelTable) {
            for (std::int64_t x = 0; x < g.width; ++x) {
                if (x != 0)
                    r.text += '\t';
                appendInt(r.text, v[x]);
            }
            r.text += "\r\n";
        }
    }
    r.mean = floatDiv(floatDiv(static_cast<double>(sum), static_cast<double>(g.width)), static_cast<double>(g.height));
    r.minimum = lo;
    if (q.histogram)
        r.counts.assign(static_cast<std::size_t>(hi - lo + 1), 0);

    // The squared deviations are added one by one in reading order, as the
    // standard deviation has always been summed.
    double sq = 0;
    const double mean = r.mean;
    for (std::int64_t y = g.top; y < g.top + g.height; ++y) {
        if (const std::uint8_t* p = q.rescale || q.histogram ? nullptr : wholeRow(pixels, g, y)) {
            sq = pixels.swapped() ? addSquaredDeviationsOfWords<true>(p, g.width, mean, sq)
                                  : addSquaredDeviationsOfWords<false>(p, g.width, mean, sq);
            continue;
        }
        rowValues(pixels, q, y, v);
        sq = addSquaredDeviations(v, g.width, mean, sq);
        if (q.histogram)
            for (std::int64_t x = 0; x < g.width; ++x) {
                const std::int64_t d = v[x] - lo;
                ++r.counts[static_cast<std::size_t>(d)];
                if (d > r.last)
                    r.last = d;
            }
    }
    r.sd = checkedSqrt(sq / static_cast<double>(g.width) / static_cast<double>(g.height));

    if (q.histogram) {
        r.text = "PixelValue\tCount\r\n";
        for (std::int64_t i = 0; i <= r.last; ++i)
            if (const auto c = r.counts[static_cast<std::size_t>(i)]; c > 0) {
                appendInt(r.text, lo + i);
                r.text += '\t';
                appendInt(r.text, c);
                r.text += "\r\n";
            }
    }
    return r;
}

} // namespace tarven
