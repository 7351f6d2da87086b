#include "wiener/wiener_run.h"

#include "common/bytebuffer.h"
#include "common/errors.h"
#include "common/numeric.h"
#include "common/pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace tarven {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Error(message); }

std::string num(std::int64_t v) { return formatInt(v); }

// A value as a drawing coordinate. Points far outside the image (a later
// overlay on the first run's scale) are held at a distance that every
// painter handles; a finite value is never wrapped around.
int coordinate(double v)
{
    constexpr double limit = 1.0e6;
    const double r = roundEven(v);
    if (!(r == r))
        throwInvalidFloatOp();
    return static_cast<int>(std::clamp(r, -limit, limit));
}

} // namespace

WsState::WsState() : stripData(static_cast<std::size_t>(wsCapacity) * wsCapacity, 0.0) {}

// ---------------------------------------------------------------- LSM

void wsLsm(int order, int count, std::span<const double> x, std::span<const double> y, std::span<double> coef)
{
    if (order < 0)
        return;
    if (order > wsMaxOrder || count < 0 || static_cast<std::size_t>(count) > x.size() ||
        static_cast<std::size_t>(count) > y.size() || static_cast<std::size_t>(order) >= coef.size())
        refuse("LSM: order " + num(order) + " or count " + num(count) + " exceeds the arrays");

    const int n = order;
    std::array<double, 2 * wsMaxOrder + 1> s{};
    std::array<double, wsMaxOrder + 1> b{};
    // Power sums and right-hand side in one pass; x^k by repeated
    // multiplication, so x^0 = 1 also for x = 0.
    for (int i = 0; i < count; ++i) {
        const double xi = x[static_cast<std::size_t>(i)];
        const double yi = y[static_cast<std::size_t>(i)];
        double p = 1.0;
        for (int k = 0; k <= 2 * n; ++k) {
            s[static_cast<std::size_t>(k)] += p;
            if (k <= n)
                b[static_cast<std::size_t>(k)] += p * yi;
            p *= xi;
        }
    }
    std::array<std::array<double, wsMaxOrder + 1>, wsMaxOrder + 1> a{};
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = s[static_cast<std::size_t>(r + c)];

    auto pivot = [&](int k) {
        const double v = a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)];
        if (v == 0.0)
            throwFloatDivByZero();
        return v;
    };
    // Forward elimination.
    for (int k = 0; k < n; ++k) {
        auto& rk = a[static_cast<std::size_t>(k)];
        const double d = pivot(k);
        for (int c = k; c <= n; ++c)
            rk[static_cast<std::size_t>(c)] /= d;
        b[static_cast<std::size_t>(k)] /= d;
        for (int i = k + 1; i <= n; ++i) {
            auto& ri = a[static_cast<std::size_t>(i)];
            const double f = ri[static_cast<std::size_t>(k)];
            for (int c = k; c <= n; ++c)
                ri[static_cast<std::size_t>(c)] -= f * rk[static_cast<std::size_t>(c)];
            b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
        }
    }
    // Backward elimination.
    for (int k = n; k >= 1; --k) {
        auto& rk = a[static_cast<std::size_t>(k)];
        const double d = pivot(k);
        for (int c = 0; c <= k; ++c)
            rk[static_cast<std::size_t>(c)] /= d;
        b[static_cast<std::size_t>(k)] /= d;
        for (int i = k - 1; i >= 0; --i) {
            auto& ri = a[static_cast<std::size_t>(i)];
            const double f = ri[static_cast<std::size_t>(k)];
            for (int c = 0; c <= k; ++c)
                ri[static_cast<std::size_t>(c)] -= f * rk[static_cast<std::size_t>(c)];
            b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
        }
    }
    // The single equation of order 0: the constant is the mean of the ordinates.
    if (n == 0)
        b[0] /= pivot(0);
    for (int j = 0; j <= n; ++j)
        coef[static_cast<std::size_t>(j)] = b[static_cast<std::size_t>(j)];
}

double wsFitted(std::span<const double> coef, int order, double x)
{
    double sum = 0.0, p = 1.0;
    for (int j = 0; j <= order && static_cast<std::size_t>(j) < coef.size(); ++j) {
        sum += coef[static_cast<std::size_t>(j)] * p;
        p *= x;
    }
    return sum;
}

// ---------------------------------------------------------------- FFT

bool wsIsPowerOfTwo(std::int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

namespace {

// The twiddles of one transform length, built once: the angle runs from 0 in
// steps of 6.283184 / n, summed rather than multiplied out, exactly as each
// transform once built them for itself. Each stage's twiddles are also laid
// out one after the other (index m of the stage with `step` groups is table
// entry m * step), so a butterfly loop reads them in order.
struct Twiddles {
    std::vector<double> sinT, cosT;            // entries 0 .. n / 2
    std::vector<double> stageSin, stageCos;    // stage after stage, `half` entries each
    std::vector<std::size_t> stageStart;
};

Twiddles buildTwiddles(int n)
{
    Twiddles tw;
    tw.sinT.resize(static_cast<std::size_t>(n / 2 + 1));
    tw.cosT.resize(static_cast<std::size_t>(n / 2 + 1));
    const double dTheta = 6.283184 / n;
    double theta = 0.0;
    for (int t = 0; t <= n / 2; ++t) {
        tw.sinT[static_cast<std::size_t>(t)] = std::sin(theta);
        tw.cosT[static_cast<std::size_t>(t)] = std::cos(theta);
        theta += dTheta;
    }
    for (int half = n / 2, step = 1; half >= 1; half /= 2, step *= 2) {
        tw.stageStart.push_back(tw.stageSin.size());
        for (int m = 0; m < half; ++m) {
            tw.stageSin.push_back(tw.sinT[static_cast<std::size_t>(m * step)]);
            tw.stageCos.push_back(tw.cosT[static_cast<std::size_t>(m * step)]);
        }
    }
    return tw;
}

// One table per power of two up to the longest transform, built on first use
// (thread-safe) and kept for the life of the program.
const Twiddles& twiddles(int n)
{
    static const std::array<Twiddles, 11> tables = [] {
        std::array<Twiddles, 11> t;
        for (int e = 0; e <= 10; ++e)
            t[static_cast<std::size_t>(e)] = buildTwiddles(1 << e);
        return t;
    }();
    return tables[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(n)))];
}

} // namespace

void wsFft(std::span<double> re, std::span<double> im, int n)
{
    if (!wsIsPowerOfTwo(n) || n > wsMaxLength || static_cast<std::size_t>(n) > re.size() ||
        static_cast<std::size_t>(n) > im.size())
        refuse("FFT: the length " + num(n) + " is not a power of two from 1 to 1024");

    const Twiddles& tw = twiddles(n);
    double* __restrict r = re.data();
    double* __restrict q = im.data();
    int half = n, step = 1;
    for (std::size_t stage = 0; half > 1; ++stage) {
        half /= 2;
        const double* __restrict ws = tw.stageSin.data() + tw.stageStart[stage];
        const double* __restrict wc = tw.stageCos.data() + tw.stageStart[stage];
        for (int g = 0; g < step; ++g) {
            double* __restrict r0 = r + 2 * g * half;
            double* __restrict q0 = q + 2 * g * half;
            double* __restrict r1 = r0 + half;
            double* __restrict q1 = q0 + half;
            // Twiddle 0 (angle 0): the difference is stored as it is.
            {
                const double tr = r0[0] - r1[0];
                const double ti = q0[0] - q1[0];
                r0[0] += r1[0];
                q0[0] += q1[0];
                r1[0] = tr;
                q1[0] = ti;
            }
            for (int m = 1; m < half; ++m) {
                const double tr = r0[m] - r1[m];
                const double ti = q0[m] - q1[m];
                r0[m] += r1[m];
                q0[m] += q1[m];
                r1[m] = tr * wc[m] + ti * ws[m];
                q1[m] = ti * wc[m] - tr * ws[m];
            }
        }
        step *= 2;
    }

    // Bit-reversal reordering.
    int j = n / 2;
    for (int i = 1; i < n; ++i) {
        if (j < i) {
            std::swap(re[static_cast<std::size_t>(i)], re[static_cast<std::size_t>(j)]);
            std::swap(im[static_cast<std::size_t>(i)], im[static_cast<std::size_t>(j)]);
        }
        int k = n / 2;
        while (k <= j && j >= 0 && k > 0) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

// ---------------------------------------------------------------- the run

double wsPixel(const WsSource& src, std::int64_t c, std::int64_t r)
{
    const PixelAccess access(src.bytes, src.header, src.columns, src.swap);
    const auto w = access.word(src.left + c, src.top + r);
    if (!w)
        refuse("The ROI pixel (" + num(c) + ", " + num(r) + ") lies outside the loaded image.");
    const auto shifted = static_cast<std::uint16_t>(*w + static_cast<std::uint16_t>(src.intercept));
    return static_cast<double>(static_cast<std::int16_t>(shifted));
}

std::string wsCheckParams(const WsParams& p)
{
    const char* along = p.directionY ? "Y" : "X";
    const char* across = p.directionY ? "X" : "Y";
    auto inRange = [](std::int64_t v) { return v >= 1 && v <= wsMaxLength; };
    if (!inRange(p.length) || !inRange(p.extent))
        return "ROISize must be from 1 to 1024 in X and in Y (now " + num(p.directionY ? p.extent : p.length) +
               " x " + num(p.directionY ? p.length : p.extent) + ").";
    if (!wsIsPowerOfTwo(p.segment) || p.segment > wsMaxLength)
        return std::string("SegmentSize ") + along +
               " is the segment length and must be a power of two from 1 to 1024 (now " + num(p.segment) + ").";
    if (!inRange(p.lines))
        return std::string("SegmentSize ") + across + " is the number of lines per strip and must be from 1 to 1024 (now " +
               num(p.lines) + ").";
    if (p.stepAlong < 1)
        return std::string("Shift ") + along + " must be at least 1 (now " + num(p.stepAlong) + ").";
    if (p.stepAcross < 1)
        return std::string("Shift ") + across + " must be at least 1 (now " + num(p.stepAcross) + ").";
    // An order below 0 fits the empty polynomial and so removes nothing; it
    // needs no room in the arrays.
    auto orderOk = [&](int order) { return order <= wsMaxOrder && order < p.length; };
    if (p.trend && !orderOk(p.trendOrder))
        return "The Trnd order must be at most 16 and below the ROI length " + num(p.length) + " (now " +
               num(p.trendOrder) + ").";
    if (p.trendAverage && !orderOk(p.trendAverageOrder))
        return "The Trnd1 order must be at most 16 and below the ROI length " + num(p.length) + " (now " +
               num(p.trendAverageOrder) + ").";
    return {};
}

std::string wsCheckSource(const WsSource& src)
{
    if (src.width < 1 || src.height < 1)
        return {}; // nothing is read
    const PixelAccess access(src.bytes, src.header, src.columns, src.swap);
    const bool inside = src.columns > 0 && src.left >= 0 && src.top >= 0 && src.header >= 0 &&
                        src.left + src.width <= src.columns && access.contains(src.left, src.top) &&
                        access.contains(src.left + src.width - 1, src.top + src.height - 1);
    if (inside)
        return {};
    return "The ROI (left " + num(src.left) + ", top " + num(src.top) + ", " + num(src.width) + " x " +
           num(src.height) + ") does not lie inside the loaded image (" + num(src.columns) +
           " columns, header " + num(src.header) + ", " + num(static_cast<std::int64_t>(src.bytes.size())) +
           " bytes); nothing was computed.";
}

namespace {

// Eight stored words to eight values at once: the optional byte exchange,
// the intercept added modulo 2^16, the sum read as signed and converted
// exactly, as `value` does word by word below.
#if defined(__SSE2__)
struct WordsToValues {
    __m128i intercept;
    bool swap;

    __m128i adjust(__m128i w) const
    {
        if (swap)
            w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
        return _mm_add_epi16(w, intercept);
    }
    // Eight adjusted words to out[0 .. 7].
    static void store(__m128i w, double* out)
    {
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16);
        _mm_storeu_pd(out, _mm_cvtepi32_pd(lo));
        _mm_storeu_pd(out + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE)));
        _mm_storeu_pd(out + 4, _mm_cvtepi32_pd(hi));
        _mm_storeu_pd(out + 6, _mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE)));
    }
    static __m128i load(const std::uint8_t* b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)); }
};
#endif

// Reads `count` lines of the strip direction, the first being ROI line
// `firstLine` across the direction, into out[i * outStride + k] (position i
// along, line k), for both directions: the lines' words of one position i lie
// side by side, so each image row is read once by pointer.
void readLines(const WsParams& p, const WsSource& src, std::int64_t firstLine, int count, double* out,
               std::int64_t outStride)
{
    const PixelAccess access(src.bytes, src.header, src.columns, src.swap);
    const auto icpt = static_cast<std::uint16_t>(src.intercept);
    const bool swap = src.swap;
    const auto value = [&](const std::uint8_t* b) {
        std::uint16_t w;
        static_assert(std::endian::native == std::endian::little, "words are read as little-endian");
        std::memcpy(&w, b, 2);
        if (swap)
            w = static_cast<std::uint16_t>(w >> 8 | w << 8);
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(w + icpt)));
    };
    // Image row `r` of the ROI from ROI column c0 on, `n` pixels: all
    // inside after wsCheckSource; checked once here regardless, never per pixel.
    const auto rowPointer = [&](std::int64_t c0, std::int64_t r, std::int64_t n) {
        const std::int64_t first = access.offset(src.left + c0, src.top + r);
        const std::int64_t last = access.offset(src.left + c0 + n - 1, src.top + r);
        if (!access.containsOffset(first) || !access.containsOffset(last) || last - first != 2 * (n - 1))
            refuse("The ROI pixel (" + num(c0) + ", " + num(r) + ") lies outside the loaded image.");
        return src.bytes.data() + first;
    };
    const int L = p.length;
    if (count <= 0 || L <= 0)
        return;
#if defined(__SSE2__)
    const WordsToValues words{_mm_set1_epi16(static_cast<short>(icpt)), swap};
#endif
    if (p.directionY) {
        // Line k is ROI column firstLine + k: image row i holds position i of
        // all lines. The first and the last rows are checked; the rows
        // between lie between them, one image row's bytes apart.
        const std::uint8_t* first = rowPointer(firstLine, 0, count);
        const std::uint8_t* last = rowPointer(firstLine, L - 1, count);
        const std::int64_t pitch = 2 * src.columns;
        if (last - first != (L - 1) * pitch)
            refuse("The ROI lies outside the loaded image.");
        for (std::int64_t i = 0; i < L; ++i) {
            const std::uint8_t* b = first + i * pitch;
            double* o = out + i * outStride;
            int k = 0;
#if defined(__SSE2__)
            for (; k + 8 <= count; k += 8)
                WordsToValues::store(words.adjust(WordsToValues::load(b + 2 * k)), o + k);
#endif
            for (; k < count; ++k)
                o[k] = value(b + 2 * k);
        }
        return;
    }
    // Line k is ROI row firstLine + k: a block of up to 16 rows at a time, so
    // the writes of each position stay together.
    constexpr int block = 16;
    std::array<const std::uint8_t*, block> rows{};
    for (int k0 = 0; k0 < count; k0 += block) {
        const int kn = std::min(block, count - k0);
        for (int k = 0; k < kn; ++k)
            rows[static_cast<std::size_t>(k)] = rowPointer(0, firstLine + k0 + k, L);
        std::int64_t i = 0;
#if defined(__SSE2__)
        // Eight rows by eight positions: the words are turned so that each
        // register holds one position of the eight rows, then converted.
        if (kn % 8 == 0) {
            for (; i + 8 <= L; i += 8) {
                for (int k8 = 0; k8 < kn; k8 += 8) {
                    __m128i r[8];
                    for (int q = 0; q < 8; ++q)
                        r[q] = words.adjust(WordsToValues::load(rows[static_cast<std::size_t>(k8 + q)] + 2 * i));
                    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
                    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
                    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
                    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
                    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
                    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
                    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
                    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
                    // Position i + t of rows k8 .. k8 + 7.
                    const __m128i t[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4),
                                          _mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5),
                                          _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                                          _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
                    for (int q = 0; q < 8; ++q)
                        WordsToValues::store(t[q], out + (i + q) * outStride + k0 + k8);
                }
            }
        }
#endif
        for (; i < L; ++i) {
            double* o = out + i * outStride + k0;
            for (int k = 0; k < kn; ++k)
                o[k] = value(rows[static_cast<std::size_t>(k)] + 2 * i);
        }
    }
}

// Reads strip lines [across + fromLine, across + M) into stripData.
void readStrip(WsState& s, const WsParams& p, const WsSource& src, std::int64_t across, int fromLine = 0)
{
    readLines(p, src, across + fromLine, p.lines - fromLine, &s.strip(0, fromLine), wsCapacity);
}

// The least-squares trend of `order` over x = 0 .. L - 1 is the same for
// every line: the powers x^j (by repeated multiplication, as the fit and the
// fitted value take them), the power sums and the elimination depend on L and
// the order alone. A plan records them once; fitting a line then repeats the
// right-hand side's sums and the very same operations on it, so every
// coefficient and every fitted value is the one the fit of that line alone
// gives, bit for bit.
struct TrendPlan {
    int length = 0, order = -1;
    bool singular = false;            // a zero pivot: the fit is a division by zero
    std::vector<double> powers;       // powers[j * length + i] = i^j, j <= order
    struct Step {
        int target, source;           // source < 0: divide target by factor
        double factor;                // otherwise target -= factor * source
    };
    std::vector<Step> steps;
};

TrendPlan makeTrendPlan(int L, int order)
{
    TrendPlan plan;
    plan.length = L;
    plan.order = order;
    if (order < 0)
        return plan; // the empty polynomial
    const int n = order;
    const auto idx = [](int v) { return static_cast<std::size_t>(v); };
    plan.powers.assign(idx(n + 1) * idx(L), 0.0);
    std::array<double, 2 * wsMaxOrder + 1> s{};
    for (int i = 0; i < L; ++i) {
        const double xi = i;
        double pw = 1.0;
        for (int k = 0; k <= 2 * n; ++k) {
            s[idx(k)] += pw;
            if (k <= n)
                plan.powers[idx(k) * idx(L) + idx(i)] = pw;
            pw *= xi;
        }
    }
    std::array<std::array<double, wsMaxOrder + 1>, wsMaxOrder + 1> a{};
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            a[idx(r)][idx(c)] = s[idx(r + c)];
    const auto pivot = [&](int k, double& d) {
        d = a[idx(k)][idx(k)];
        if (d == 0.0)
            plan.singular = true;
        return !plan.singular;
    };
    for (int k = 0; k < n; ++k) {
        auto& rk = a[idx(k)];
        double d = 0;
        if (!pivot(k, d))
            return plan;
        for (int c = k; c <= n; ++c)
            rk[idx(c)] /= d;
        plan.steps.push_back({k, -1, d});
        for (int i = k + 1; i <= n; ++i) {
            auto& ri = a[idx(i)];
            const double f = ri[idx(k)];
            for (int c = k; c <= n; ++c)
                ri[idx(c)] -= f * rk[idx(c)];
            plan.steps.push_back({i, k, f});
        }
    }
    for (int k = n; k >= 1; --k) {
        auto& rk = a[idx(k)];
        double d = 0;
        if (!pivot(k, d))
            return plan;
        for (int c = 0; c <= k; ++c)
            rk[idx(c)] /= d;
        plan.steps.push_back({k, -1, d});
        for (int i = k - 1; i >= 0; --i) {
            auto& ri = a[idx(i)];
            const double f = ri[idx(k)];
            for (int c = 0; c <= k; ++c)
                ri[idx(c)] -= f * rk[idx(c)];
            plan.steps.push_back({i, k, f});
        }
    }
    if (n == 0) {
        double d = 0;
        if (!pivot(0, d))
            return plan;
        plan.steps.push_back({0, -1, d});
    }
    return plan;
}

// The plans of the last few (L, order) pairs, shared by every run.
std::shared_ptr<const TrendPlan> trendPlan(int L, int order)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const TrendPlan>> recent;
    {
        const std::lock_guard lock(mutex);
        for (const auto& plan : recent)
            if (plan->length == L && plan->order == order)
                return plan;
    }
    auto plan = std::make_shared<const TrendPlan>(makeTrendPlan(L, order));
    const std::lock_guard lock(mutex);
    if (recent.size() >= 8)
        recent.erase(recent.begin());
    recent.push_back(plan);
    return plan;
}

// The right-hand sides b[j * lines + k] = sum over i in order of
// x_i^j * values[i * stride + k], for whole blocks of Width lines from line
// `from` on and the NJ powers j < NJ, each sum in a register (a sum kept in
// memory would wait on its own store at every position). Returns the first
// line not summed.
template <int NJ, int Width>
int sumBlocks(const TrendPlan& plan, const double* values, std::int64_t stride, int from, int lines, double* b)
{
    const int L = plan.length;
    const double* pw = plan.powers.data();
    int k0 = from;
    for (; k0 + Width <= lines; k0 += Width) {
        double acc[NJ][Width] = {};
        for (int i = 0; i < L; ++i) {
            const double* row = values + i * stride + k0;
            for (int j = 0; j < NJ; ++j) {
                const double pj = pw[static_cast<std::ptrdiff_t>(j) * L + i];
                for (int q = 0; q < Width; ++q)
                    acc[j][q] += pj * row[q];
            }
        }
        for (int j = 0; j < NJ; ++j)
            for (int q = 0; q < Width; ++q)
                b[static_cast<std::ptrdiff_t>(j) * lines + k0 + q] = acc[j][q];
    }
    return k0;
}

// sumBlocks for the plan's order (0 to 3); other orders leave every line to
// the general loop (returns `from`).
template <int Width>
int sumBlocksOfOrder(const TrendPlan& plan, const double* values, std::int64_t stride, int from, int lines,
                     double* b)
{
    switch (plan.order) {
    case 0: return sumBlocks<1, Width>(plan, values, stride, from, lines, b);
    case 1: return sumBlocks<2, Width>(plan, values, stride, from, lines, b);
    case 2: return sumBlocks<3, Width>(plan, values, stride, from, lines, b);
    case 3: return sumBlocks<4, Width>(plan, values, stride, from, lines, b);
    default: return from;
    }
}

// Where the detrended values go: added to profile[i] in line order, each
// line to its own row of `out` (out[k * outStride + i]), or (a single line)
// in place of profile[i].
enum class Detrended { toProfile, toLines, replace };

// For whole blocks of Width lines from line `from` on, with NJ coefficients
// each (c[j * lines + k]): the detrended values value - fitted of every
// position i, the fitted value summed term by term as wsFitted does,
// coefficients and sums in registers. Returns the first line not done.
template <int NJ, int Width, Detrended To>
int addDetrendedBlocks(const TrendPlan& plan, const double* c, const double* values, std::int64_t stride, int from,
                       int lines, double* profile, double* out, std::int64_t outStride)
{
    static_assert(To != Detrended::replace || Width == 1, "only a single line replaces the profile");
    const int L = plan.length;
    const double* pw = plan.powers.data();
    int k0 = from;
    for (; k0 + Width <= lines; k0 += Width) {
        double coef[NJ][Width];
        for (int j = 0; j < NJ; ++j)
            for (int q = 0; q < Width; ++q)
                coef[j][q] = c[static_cast<std::ptrdiff_t>(j) * lines + k0 + q];
        for (int i = 0; i < L; ++i) {
            const double* row = values + i * stride + k0;
            double d[Width];
            for (int q = 0; q < Width; ++q)
                d[q] = 0.0 + coef[0][q] * pw[i];
            for (int j = 1; j < NJ; ++j) {
                const double pj = pw[static_cast<std::ptrdiff_t>(j) * L + i];
                for (int q = 0; q < Width; ++q)
                    d[q] += coef[j][q] * pj;
            }
            if constexpr (To == Detrended::toLines) {
                for (int q = 0; q < Width; ++q)
                    out[(k0 + q) * outStride + i] = row[q] - d[q];
            } else if constexpr (To == Detrended::replace) {
                profile[i] = row[0] - d[0];
            } else {
                double sum = profile[i];
                for (int q = 0; q < Width; ++q)
                    sum += row[q] - d[q];
                profile[i] = sum;
            }
        }
    }
    return k0;
}

// addDetrendedBlocks for the plan's order (0 to 3); other orders leave every
// line to the general loop (returns `from`).
template <int Width, Detrended To>
int addDetrendedBlocksOfOrder(const TrendPlan& plan, const double* c, const double* values, std::int64_t stride,
                              int from, int lines, double* profile, double* out, std::int64_t outStride)
{
    switch (plan.order) {
    case 0: return addDetrendedBlocks<1, Width, To>(plan, c, values, stride, from, lines, profile, out, outStride);
    case 1: return addDetrendedBlocks<2, Width, To>(plan, c, values, stride, from, lines, profile, out, outStride);
    case 2: return addDetrendedBlocks<3, Width, To>(plan, c, values, stride, from, lines, profile, out, outStride);
    case 3: return addDetrendedBlocks<4, Width, To>(plan, c, values, stride, from, lines, profile, out, outStride);
    default: return from;
    }
}

// Blocks of four lines first, then single lines: the lines stay in order.
template <Detrended To>
int addDetrendedLines(const TrendPlan& plan, const double* c, const double* values, std::int64_t stride, int lines,
                      double* profile, double* out, std::int64_t outStride)
{
    int done = 0;
    if constexpr (To != Detrended::replace)
        done = addDetrendedBlocksOfOrder<4, To>(plan, c, values, stride, 0, lines, profile, out, outStride);
    return addDetrendedBlocksOfOrder<1, To>(plan, c, values, stride, done, lines, profile, out, outStride);
}

// Removes each of the `lines` interleaved lines' own trend:
// values[i * stride + k] is position i of line k. With `replace` (a single
// line) profile[i] becomes the detrended value; otherwise the detrended
// values of every line are added to profile[i] in line order. The operations
// per line are those of wsLsm and wsFitted in their order (sums over i in
// order, the recorded elimination, fitted values term by term), only run for
// all lines side by side. fitX, fitY and fitCoef are left as the fit of the
// last line leaves them. With `out`, line k's detrended values go to
// out[k * outStride + i] instead (nothing is added to the profile).
void removeTrends(WsState& s, const TrendPlan& plan, const double* values, std::int64_t stride, int lines,
                  double* profile, bool replace, double* out = nullptr, std::int64_t outStride = 0)
{
    const auto take = [&](int i, const double* d, int from) {
        if (out) {
            for (int k = from; k < lines; ++k)
                out[k * outStride + i] = d[k];
            return;
        }
        if (replace) {
            profile[i] = d[0];
            return;
        }
        double sum = profile[i];
        for (int k = from; k < lines; ++k)
            sum += d[k];
        profile[i] = sum;
    };
    const int L = plan.length, n = plan.order;
    const auto idx = [](std::int64_t v) { return static_cast<std::size_t>(v); };
    for (int i = 0; i < L; ++i) {
        s.fitX[idx(i)] = i;
        s.fitY[idx(i)] = values[i * stride + lines - 1];
    }
    thread_local std::vector<double> work;
    work.resize(idx(lines));
    double* __restrict d = work.data();
    if (n < 0) { // the empty polynomial: nothing to remove
        for (int i = 0; i < L; ++i) {
            std::copy_n(values + i * stride, lines, d);
            take(i, static_cast<const double*>(d), 0);
        }
        return;
    }
    if (plan.singular)
        throwFloatDivByZero();
    // b[j * lines + k]: right-hand side j of line k.
    thread_local std::vector<double> b;
    b.assign(idx(n + 1) * idx(lines), 0.0);
    // With a small order, blocks of four lines and then single lines keep
    // their sums in registers; higher orders sum in memory.
    const int k0 = sumBlocksOfOrder<1>(plan, values, stride, sumBlocksOfOrder<4>(plan, values, stride, 0, lines, b.data()),
                                       lines, b.data());
    for (int i = 0; i < L; ++i) {
        const double* __restrict row = values + i * stride;
        for (int j = 0; j <= n; ++j) {
            const double pj = plan.powers[idx(j) * idx(L) + idx(i)];
            double* __restrict bj = b.data() + idx(j) * idx(lines);
            for (int k = k0; k < lines; ++k)
                bj[k] += pj * row[k];
        }
    }
    for (const TrendPlan::Step& st : plan.steps) {
        double* __restrict t = b.data() + idx(st.target) * idx(lines);
        if (st.source < 0) {
            for (int k = 0; k < lines; ++k)
                t[k] /= st.factor;
        } else {
            const double* __restrict src = b.data() + idx(st.source) * idx(lines);
            for (int k = 0; k < lines; ++k)
                t[k] -= st.factor * src[k];
        }
    }
    for (int j = 0; j <= n; ++j)
        s.fitCoef[idx(j)] = b[idx(j) * idx(lines) + idx(lines - 1)];
    // The fitted value of position i, line k, is 0 + c0 * 1 + c1 * i + ...
    // term by term, as wsFitted adds them; the line keeps value - fitted.
    // Whole blocks of four lines first (their lines come first in order).
    int done = 0;
    if (out)
        done = addDetrendedLines<Detrended::toLines>(plan, b.data(), values, stride, lines, profile, out, outStride);
    else if (replace && lines == 1)
        done = addDetrendedLines<Detrended::replace>(plan, b.data(), values, stride, lines, profile, out, outStride);
    else
        done = addDetrendedLines<Detrended::toProfile>(plan, b.data(), values, stride, lines, profile, out, outStride);
    if (done == lines)
        return;
    for (int i = 0; i < L; ++i) {
        const double* __restrict b0 = b.data();
        const double p0 = plan.powers[idx(i)];
        for (int k = done; k < lines; ++k)
            d[k] = 0.0 + b0[k] * p0;
        for (int j = 1; j <= n; ++j) {
            const double pj = plan.powers[idx(j) * idx(L) + idx(i)];
            const double* __restrict bj = b.data() + idx(j) * idx(lines);
            for (int k = done; k < lines; ++k)
                d[k] += bj[k] * pj;
        }
        const double* __restrict row = values + i * stride;
        for (int k = done; k < lines; ++k)
            d[k] = row[k] - d[k];
        take(i, static_cast<const double*>(d), done);
    }
}

} // namespace

int wsRun(WsState& s, const WsParams& p, const WsSource& src, const WsHooks& hooks)
{
    if (auto why = wsCheckParams(p); !why.empty())
        refuse(why);
    if (auto why = wsCheckSource(src); !why.empty())
        refuse(why);
    // The source must cover the run's rectangle: L x W in the analysis direction.
    if ((p.directionY ? src.height : src.width) < p.length || (p.directionY ? src.width : src.height) < p.extent)
        refuse("The ROI is smaller than the run's sizes.");

    const int L = p.length, W = p.extent, N = p.segment, M = p.lines;
    s.wsSpectrum.fill(0.0);
    int segCount = 0;
    std::shared_ptr<const TrendPlan> linePlan, averagePlan; // made when first needed
    // A line's own trend and detrended values do not depend on the strip it
    // is in. When strips overlap (a shift across below M, as "CalWS"
    // proposes), each line is detrended once, when a strip first takes it,
    // into its row of `detrended` (line = ROI line across the direction),
    // and a strip's profile adds its lines' rows in line order, as it always
    // has. Strips that do not overlap add their lines to the profile directly.
    const bool reuseLines = p.trend && p.stepAcross < M;
    thread_local std::vector<double, DefaultInitAllocator<double>> detrended; // every value written before read
    if (reuseLines && detrended.size() < static_cast<std::size_t>(W) * static_cast<std::size_t>(L))
        detrended.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(L));
    // With trend removal a strip is read packed, position i of line k at
    // packed[i * M + k]: one run of memory the fit passes walk in order,
    // where the working strip's rows lie a page apart. The working strip
    // gets the last strip at the end.
    thread_local std::vector<double, DefaultInitAllocator<double>> packed; // every value written before read
    if (p.trend && packed.size() < static_cast<std::size_t>(L) * static_cast<std::size_t>(M))
        packed.resize(static_cast<std::size_t>(L) * static_cast<std::size_t>(M));
    std::int64_t nextNewLine = 0; // lines below it are detrended already
    std::int64_t lastAcross = -1;

    for (std::int64_t across = 0; across + M - 1 < W && segCount < p.maxSegments; across += p.stepAcross) {
        const std::int64_t firstNew = reuseLines ? std::max(across, nextNewLine) : across;
        const auto k1 = static_cast<int>(firstNew - across);
        if (p.trend)
            readLines(p, src, firstNew, M - k1, packed.data() + k1, M);
        else
            readStrip(s, p, src, across, k1);
        lastAcross = across;
        s.specLength = N;
        if (hooks.stripStarted)
            hooks.stripStarted(N);

        std::fill_n(s.lineProfile.begin(), L, 0.0);
        if (p.trend) {
            // Each line gets its own polynomial over the full strip length
            // (all M lines fitted side by side), and the profile sums the
            // detrended lines in line order.
            if (!linePlan)
                linePlan = trendPlan(L, p.trendOrder);
            if (!reuseLines) {
                removeTrends(s, *linePlan, packed.data(), M, M, s.lineProfile.data(), false);
            } else {
                removeTrends(s, *linePlan, packed.data() + k1, M, M - k1, nullptr, false,
                             detrended.data() + firstNew * L, L);
                nextNewLine = across + M;
                for (int k = 0; k < M; ++k) {
                    const double* __restrict line = detrended.data() + (across + k) * L;
                    double* __restrict profile = s.lineProfile.data();
                    for (int i = 0; i < L; ++i)
                        profile[i] += line[i];
                }
            }
        } else {
            for (int i = 0; i < L; ++i) {
                double sum = 0.0;
                for (int k = 0; k < M; ++k)
                    sum += s.strip(i, k);
                s.lineProfile[static_cast<std::size_t>(i)] = sum;
            }
            double mean = 0.0;
            for (int i = 0; i < L; ++i)
                mean += s.lineProfile[static_cast<std::size_t>(i)];
            mean /= L;
            for (int i = 0; i < L; ++i)
                s.lineProfile[static_cast<std::size_t>(i)] -= mean;
        }
        // Dividing by a power of two and multiplying by its exact reciprocal
        // round alike: no division per position for the usual M.
        if (wsIsPowerOfTwo(M)) {
            const double perM = 1.0 / M;
            for (int i = 0; i < L; ++i)
                s.lineProfile[static_cast<std::size_t>(i)] *= perM;
        } else {
            for (int i = 0; i < L; ++i)
                s.lineProfile[static_cast<std::size_t>(i)] /= M;
        }
        if (p.trendAverage) {
            if (!averagePlan)
                averagePlan = trendPlan(L, p.trendAverageOrder);
            removeTrends(s, *averagePlan, s.lineProfile.data(), 1, 1, s.lineProfile.data(), true);
        }
        std::copy_n(s.lineProfile.begin(), L, s.fftRe.begin());

        // The first strip and the one that starts at the middle of the ROI
        // are drawn; an extent below 2 has no middle.
        const std::int64_t middle = W / 2;
        if (middle == 0)
            throwIntDivByZero();
        if (across % middle == 0) {
            s.dataLength = L;
            if (hooks.drawProfile)
                hooks.drawProfile();
        }

        // N is a power of two (checked with the parameters), so 1 / N is
        // exact and multiplying by it rounds exactly as dividing by N does:
        // the same bits without a division per frequency.
        const double perN = 1.0 / N;
        // Held apart from the parameters, which the stores below could
        // otherwise overwrite as far as the compiler knows.
        const double delta = p.delta, stripDelta = M * p.delta;
        for (std::int64_t along = 0; along + N - 1 < L && segCount < p.maxSegments; along += p.stepAlong) {
            std::copy_n(s.lineProfile.begin() + along, N, s.fftRe.begin());
            std::fill_n(s.fftIm.begin(), N, 0.0);
            s.dataLength = N;
            wsFft(s.fftRe, s.fftIm, N);
            for (int j = 0; j < N; ++j) {
                const auto jj = static_cast<std::size_t>(j);
                s.wsSpectrum[jj] += (s.fftRe[jj] * s.fftRe[jj] + s.fftIm[jj] * s.fftIm[jj]) * delta * stripDelta * perN;
            }
            ++segCount;
        }
    }

    // The working strip as the run leaves it: the last strip's every line.
    if (p.trend && lastAcross >= 0)
        readStrip(s, p, src, lastAcross);
    if (segCount == 0)
        throwFloatDivByZero(); // no segment fits: the average has no divisor
    for (int j = 0; j < s.specLength; ++j)
        s.wsSpectrum[static_cast<std::size_t>(j)] /= segCount;
    s.dataLength = s.specLength;
    return segCount;
}

// ---------------------------------------------------------------- tables

std::string wsTableHeader(std::string_view fileName) { return "c/mm\t" + std::string(fileName); }

namespace {
void checkTable(std::span<const double> ws, int n)
{
    if (n < 0 || static_cast<std::size_t>(n) > ws.size() || ws.size() < 7)
        refuse("The spectrum holds " + num(static_cast<std::int64_t>(ws.size())) + " entries, not " + num(n) + ".");
}

std::string row(int k, int n, double p, double value)
{
    return formatGeneral(floatDiv(k, n * p)) + "\t" + formatGeneral(value) + "\r\n";
}
} // namespace

std::string wsResultRows(std::span<const double> ws, int n, double p)
{
    checkTable(ws, n);
    std::string out;
    for (int k = 1; k < n; ++k)
        out += row(k, n, p, ws[static_cast<std::size_t>(k)]);
    return out;
}

double wsSmoothed(std::span<const double> ws, int n, int k)
{
    checkTable(ws, n);
    auto mean = [&](int from, int to) {
        double sum = 0.0;
        for (int i = from; i <= to; ++i)
            sum += ws[static_cast<std::size_t>(i)];
        return sum / (to - from + 1);
    };
    switch (k) {
    case 1:
        return 0.7 * ws[1] + 0.3 * ws[2];
    case 2:
        return mean(1, 4);
    case 3:
        return mean(1, 6);
    default:
        if (k < 1 || k >= std::max(n, 4))
            refuse("Smoothing: no line " + num(k) + " for " + num(n) + " points.");
        return k <= n / 2 - 3 ? mean(k - 3, k + 4) : ws[static_cast<std::size_t>(k)];
    }
}

std::string wsSmoothRows(std::span<const double> ws, int n, double p)
{
    checkTable(ws, n);
    std::string out;
    for (int k = 1; k <= 3; ++k)
        out += row(k, n, p, wsSmoothed(ws, n, k));
    for (int k = 4; k < n; ++k)
        out += row(k, n, p, wsSmoothed(ws, n, k));
    return out;
}

std::vector<std::pair<double, double>> wsChartPoints(std::span<const double> ws, int n, double p)
{
    checkTable(ws, n);
    std::vector<std::pair<double, double>> points;
    for (int j = 1; j <= n / 2; ++j)
        points.emplace_back(floatDiv(j, n * p), ws[static_cast<std::size_t>(j)]);
    return points;
}

// ---------------------------------------------------------------- drawings

WsPolyline wsProfilePolyline(std::span<const double> v, int n, int width, int height, double low, double high)
{
    WsPolyline line;
    if (n <= 0)
        return line;
    if (static_cast<std::size_t>(n) > v.size())
        refuse("The profile holds fewer than " + num(n) + " values.");
    line.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = width * (i + 0.5) / n;
        const double y = height - floatDiv((v[static_cast<std::size_t>(i)] - low) * height, high - low);
        line.emplace_back(coordinate(x), coordinate(y));
    }
    return line;
}

std::vector<double> wsLogSpectrum(std::span<const double> ws, int count)
{
    std::vector<double> logs;
    for (int k = 1; k < count && static_cast<std::size_t>(k) < ws.size(); ++k) {
        const double v = ws[static_cast<std::size_t>(k)];
        if (!(v > 0.0))
            throwInvalidFloatOp();
        logs.push_back(std::log10(v));
    }
    return logs;
}

WsPolyline wsSpectrumPolyline(std::span<const double> logs, int n, int width, int height, double low, double high)
{
    WsPolyline line;
    line.reserve(logs.size());
    for (std::size_t idx = 0; idx < logs.size(); ++idx) {
        const auto k = static_cast<double>(idx + 1);
        const double x = floatDiv(2.0 * k, n) * width;
        const double y = height - (floatDiv(0.8 * height * (logs[idx] - low), high - low) + height / 10.0);
        line.emplace_back(coordinate(x), coordinate(y));
    }
    return line;
}

} // namespace tarven
