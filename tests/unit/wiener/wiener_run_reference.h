#pragma once
// The Wiener spectrum run as it was first written (twiddles rebuilt in every
// transform, the least-squares fit rebuilt for every line, every pixel read
// through the checked accessor): the reference the faster run must match bit
// for bit.
#include "common/errors.h"
#include "common/numeric.h"
#include "common/pixels.h"
#include "wiener/wiener_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace tarven::reference {

inline void fft(std::span<double> re, std::span<double> im, int n)
{
    if (!wsIsPowerOfTwo(n) || n > wsMaxLength || static_cast<std::size_t>(n) > re.size() ||
        static_cast<std::size_t>(n) > im.size())
        throw Error("FFT length");

    int stages = 0;
    for (int m = n; m > 1; m /= 2)
        ++stages;

    // Twiddle tables: the angle runs from 0 in steps of 6.283184 / n, summed
    // rather than multiplied out.
    std::array<double, wsMaxLength / 2 + 1> sinT{}, cosT{};
    const double dTheta = 6.283184 / n;
    double theta = 0.0;
    for (int t = 0; t <= n / 2; ++t) {
        sinT[static_cast<std::size_t>(t)] = std::sin(theta);
        cosT[static_cast<std::size_t>(t)] = std::cos(theta);
        theta += dTheta;
    }

    int half = n, step = 1;
    for (int stage = 0; stage < stages; ++stage) {
        half /= 2;
        for (int g = 0; g < step; ++g) {
            const int base = 2 * g * half;
            for (int i = base; i < base + half; ++i) {
                const auto t = static_cast<std::size_t>((i - base) * step);
                const auto ii = static_cast<std::size_t>(i);
                const auto j = static_cast<std::size_t>(i + half);
                const double tr = re[ii] - re[j];
                const double ti = im[ii] - im[j];
                re[ii] += re[j];
                im[ii] += im[j];
                if (t == 0) {
                    re[j] = tr;
                    im[j] = ti;
                } else {
                    re[j] = tr * cosT[t] + ti * sinT[t];
                    im[j] = ti * cosT[t] - tr * sinT[t];
                }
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

// Reads strip lines [across, across + M) into stripData, for both directions.
inline void readStrip(WsState& s, const WsParams& p, const WsSource& src, std::int64_t across)
{
    const PixelAccess access(src.bytes, src.header, src.columns, src.swap);
    const auto icpt = static_cast<std::uint16_t>(src.intercept);
    for (std::int64_t k = 0; k < p.lines; ++k) {
        for (std::int64_t i = 0; i < p.length; ++i) {
            const std::int64_t c = p.directionY ? across + k : i;
            const std::int64_t r = p.directionY ? i : across + k;
            const auto w = access.word(src.left + c, src.top + r);
            if (!w) // cannot happen after wsCheckSource; never read past the bytes regardless
                throw Error("outside");
            s.strip(i, k) = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(*w + icpt)));
        }
    }
}

inline void removeTrend(WsState& s, int order, int count, std::span<double> values)
{
    for (int i = 0; i < count; ++i) {
        s.fitX[static_cast<std::size_t>(i)] = i;
        s.fitY[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
    }
    wsLsm(order, count, s.fitX, s.fitY, s.fitCoef);
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] -= wsFitted(s.fitCoef, order, i);
}

inline int run(WsState& s, const WsParams& p, const WsSource& src, const WsHooks& hooks = {})
{
    if (auto why = wsCheckParams(p); !why.empty())
        throw Error(why);
    if (auto why = wsCheckSource(src); !why.empty())
        throw Error(why);
    // The source must cover the run's rectangle: L x W in the analysis direction.
    if ((p.directionY ? src.height : src.width) < p.length || (p.directionY ? src.width : src.height) < p.extent)
        throw Error("smaller");

    const int L = p.length, W = p.extent, N = p.segment, M = p.lines;
    s.wsSpectrum.fill(0.0);
    int segCount = 0;
    std::array<double, wsCapacity> line{};

    for (std::int64_t across = 0; across + M - 1 < W && segCount < p.maxSegments; across += p.stepAcross) {
        readStrip(s, p, src, across);
        s.specLength = N;
        if (hooks.stripStarted)
            hooks.stripStarted(N);

        std::fill_n(s.lineProfile.begin(), L, 0.0);
        if (p.trend) {
            // Each line gets its own polynomial over the full strip length.
            for (int k = 0; k < M; ++k) {
                for (int i = 0; i < L; ++i)
                    line[static_cast<std::size_t>(i)] = s.strip(i, k);
                removeTrend(s, p.trendOrder, L, line);
                for (int i = 0; i < L; ++i)
                    s.lineProfile[static_cast<std::size_t>(i)] += line[static_cast<std::size_t>(i)];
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
        for (int i = 0; i < L; ++i)
            s.lineProfile[static_cast<std::size_t>(i)] /= M;
        if (p.trendAverage)
            removeTrend(s, p.trendAverageOrder, L, s.lineProfile);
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

        for (std::int64_t along = 0; along + N - 1 < L && segCount < p.maxSegments; along += p.stepAlong) {
            std::copy_n(s.lineProfile.begin() + along, N, s.fftRe.begin());
            std::fill_n(s.fftIm.begin(), N, 0.0);
            s.dataLength = N;
            fft(s.fftRe, s.fftIm, N);
            for (int j = 0; j < N; ++j) {
                const auto jj = static_cast<std::size_t>(j);
                s.wsSpectrum[jj] += (s.fftRe[jj] * s.fftRe[jj] + s.fftIm[jj] * s.fftIm[jj]) * p.delta * (M * p.delta) / N;
            }
            ++segCount;
        }
    }

    if (segCount == 0)
        throwFloatDivByZero(); // no segment fits: the average has no divisor
    for (int j = 0; j < s.specLength; ++j)
        s.wsSpectrum[static_cast<std::size_t>(j)] /= segCount;
    s.dataLength = s.specLength;
    return segCount;
}

} // namespace tarven::reference
