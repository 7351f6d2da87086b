// The presampled MTF of a tilted edge on the standard's ROI: 1000 x 500
// pixels of 0.1 mm (100 mm x 50 mm), the edge along the columns at 2 degrees
// with Poisson-like noise. The whole computation (edge finding, fit,
// re-projection, LSF, FFT, normalisation, MTF50/MTF10), both re-projections.
// Target: under 30 ms.
//
//   bench_edge_mtf --write-roi FILE   writes the ROI as raw little-endian
//                                     16-bit words (no header) for the
//                                     whole-process comparison in
//                                     bench/edge_mtf_compare.sh
#include "presampled/edge_mtf.h"
#include "presampled/phantom.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace tarven::presampled;

EdgePhantom benchPhantom()
{
    EdgePhantom s;
    s.width = 1000;
    s.height = 500;
    s.angleDeg = 2;
    s.low = 5000;
    s.high = 20000;
    s.noise = true;
    return s;
}

const std::vector<double>& roi()
{
    static const std::vector<double> values = renderPhantom(benchPhantom());
    return values;
}

void run(benchmark::State& state, Reprojection method)
{
    EdgeMtfOptions o;
    o.method = method;
    for (auto _ : state) {
        const EdgeMtfResult r = computeEdgeMtf(roi(), 1000, 500, 0.1, o);
        benchmark::DoNotOptimize(r.mtf50);
    }
}

void BM_EdgeMtfIec(benchmark::State& state) { run(state, Reprojection::IecNLine); }
void BM_EdgeMtfBinning(benchmark::State& state) { run(state, Reprojection::Binning); }

BENCHMARK(BM_EdgeMtfIec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeMtfBinning)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-roi") == 0) {
        std::vector<unsigned char> bytes;
        for (double v : roi()) {
            const auto w = static_cast<unsigned>(v);
            bytes.push_back(static_cast<unsigned char>(w & 0xFF));
            bytes.push_back(static_cast<unsigned char>(w >> 8));
        }
        std::FILE* f = std::fopen(argv[2], "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return (f && std::fclose(f) == 0 && ok) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
