// "Ave/SD" (mean and SD, no table) of a 1024 x 1024 ROI in a 3000 x 3000
// 16-bit image, beside one plain pass that sums the same words and their
// squares in integers (the floor of any two-moment pass), beside the ordered
// addition of the squared deviations alone (the floor of an SD summed in
// reading order), and beside the
// statistics as first written (tests/unit/viewer/stats_reference.h), which
// give the same mean and SD bit for bit.
#include "viewer/stats.h"

#include "../tests/unit/viewer/stats_reference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kSide = 3000;
constexpr std::int64_t kHeader = 2048;
constexpr std::int64_t kRoi = 1024;

const std::vector<std::uint8_t>& image()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(kHeader + kSide * kSide * 2));
        std::mt19937 rng(13);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i % 2 ? rng() & 0x0F : rng());
        return b;
    }();
    return bytes;
}

void BM_PlainSumPass(benchmark::State& state)
{
    const auto& bytes = image();
    for (auto _ : state) {
        std::int64_t sum = 0, sq = 0;
        for (std::int64_t y = 0; y < kRoi; ++y) {
            const std::uint8_t* p = bytes.data() + kHeader + 2 * ((100 + y) * kSide + 100);
            for (std::int64_t x = 0; x < kRoi; ++x) {
                const std::int64_t v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * x] | (p[2 * x + 1] << 8)));
                sum += v;
                sq += v * v;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(sq);
    }
}
BENCHMARK(BM_PlainSumPass)->Unit(benchmark::kMillisecond);

// The floor of any SD summed in reading order: the squared deviations from a
// known mean added one by one in double precision, each addition waiting for
// the one before (nothing else is done). The SD must be summed so to stay
// the same number bit for bit, so the whole statistics cannot take less.
void BM_OrderedSquaredDeviationsAlone(benchmark::State& state)
{
    const auto& bytes = image();
    const double mean = 1234.567;
    for (auto _ : state) {
        double sq = 0;
        for (std::int64_t y = 0; y < kRoi; ++y) {
            const std::uint8_t* p = bytes.data() + kHeader + 2 * ((100 + y) * kSide + 100);
            for (std::int64_t x = 0; x < kRoi; ++x) {
                const double d = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * x] | (p[2 * x + 1] << 8))) - mean;
                sq += d * d;
            }
        }
        benchmark::DoNotOptimize(sq);
    }
}
BENCHMARK(BM_OrderedSquaredDeviationsAlone)->Unit(benchmark::kMillisecond);

template <bool FirstVersion>
void roiStats(benchmark::State& state)
{
    const tarven::PixelAccess px(image(), kHeader, kSide, false);
    tarven::StatsRequest q;
    q.region = {100, 100, kRoi, kRoi};
    for (auto _ : state) {
        const tarven::RoiStatistics r =
            FirstVersion ? tarven::reference::roiStatistics(px, q) : tarven::roiStatistics(px, q);
        benchmark::DoNotOptimize(r.sd);
    }
}
void BM_RoiMeanSd(benchmark::State& state) { roiStats<false>(state); }
void BM_RoiMeanSdFirstVersion(benchmark::State& state) { roiStats<true>(state); }
BENCHMARK(BM_RoiMeanSd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoiMeanSdFirstVersion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
