// The 2D NPS as the standard measures it: a 1250 x 1250 area (125 mm at 0.1 mm) tiled into
// 256 x 256 half-overlapping ROIs (64 of them), a second-order polynomial fitted over the whole
// area, 64 2D FFTs, the 1D cuts and the radial average. Target: under 100 ms. Beside it the same
// with a per-ROI detrend, and a single 256 x 256 transform for scale. The whole-process comparison
// with numpy is bench/nps_compare.py.
#include "noise/nps.h"
#include "noise/phantoms.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<double>& image()
{
    static const std::vector<double> img = tarven::noise::slowBackgroundNoise(1250, 1250, 1000.0, 50.0, 10.0, 1);
    return img;
}

void BM_NpsIec(benchmark::State& state)
{
    const tarven::noise::ImageView view{image(), 1250, 1250};
    tarven::noise::NpsOptions o;
    o.pixelX = o.pixelY = 0.1;
    o.detrendOrder = 2;
    o.scope = state.range(0) ? tarven::noise::DetrendScope::PerRoi : tarven::noise::DetrendScope::WholeArea;
    for (auto _ : state) {
        auto r = tarven::noise::computeNps(std::span(&view, 1), {0, 0, 1250, 1250}, {256, 256, 0.5, 0}, o);
        benchmark::DoNotOptimize(r.npsIntegral);
    }
}
BENCHMARK(BM_NpsIec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NpsOneRoi(benchmark::State& state)
{
    const tarven::noise::ImageView view{image(), 1250, 1250};
    tarven::noise::NpsOptions o;
    o.detrendOrder = 0;
    o.scope = tarven::noise::DetrendScope::PerRoi;
    const tarven::noise::PixelRect roi[] = {{0, 0, 256, 256}};
    for (auto _ : state) {
        auto r = tarven::noise::computeNps(std::span(&view, 1), roi, o);
        benchmark::DoNotOptimize(r.npsIntegral);
    }
}
BENCHMARK(BM_NpsOneRoi)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
