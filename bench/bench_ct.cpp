// CT image quality (AAPM TG-233) at the sizes of a real series: the noise of
// 16 slices of 512 x 512 from 8 ROIs of 128 x 128 in a ring (2D NPS, radial
// NPS, f_peak, f_av, pixel SD), and the TTF of three inserts over the same 16
// slices. Target: each under 100 ms. Beside them, reading the 16 slices from
// DICOM bytes (not part of the target), for scale; bench/ct_vs_numpy.py
// times the whole commands beside a numpy implementation of the same steps.
#include "ct/ctnoise.h"
#include "ct/ctslice.h"
#include "ct/phantom.h"
#include "ct/ttf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tarven::ct;

constexpr int kSide = 512, kSlices = 16;

Slice makeSlice(std::vector<double> hu, int k)
{
    Slice s;
    s.name = "slice" + std::to_string(k);
    s.columns = s.rows = kSide;
    s.dx = s.dy = 0.5;
    s.hu = std::move(hu);
    return s;
}

const std::vector<Slice>& noiseSlices()
{
    static const std::vector<Slice> slices = [] {
        std::vector<Slice> v;
        for (int k = 0; k < kSlices; ++k)
            v.push_back(makeSlice(phantom::rampNoise(kSide, kSide, 0.0, 20.0, 0.15, 100 + static_cast<std::uint32_t>(k)), k));
        return v;
    }();
    return slices;
}

const std::vector<Slice>& insertSlices()
{
    static const std::vector<Slice> slices = [] {
        std::vector<double> base(static_cast<std::size_t>(kSide) * kSide, 0.0);
        phantom::addBlurredDisc(base, kSide, kSide, 150, 160, 25, 1.2, 1000);
        phantom::addBlurredDisc(base, kSide, kSide, 360, 170, 25, 1.2, 340);
        phantom::addBlurredDisc(base, kSide, kSide, 256, 380, 25, 1.2, 50);
        std::vector<Slice> v;
        for (int k = 0; k < kSlices; ++k) {
            auto img = phantom::whiteNoise(kSide, kSide, 0.0, 5.0, 200 + static_cast<std::uint32_t>(k));
            for (std::size_t i = 0; i < img.size(); ++i)
                img[i] += base[i];
            v.push_back(makeSlice(std::move(img), k));
        }
        return v;
    }();
    return slices;
}

void BM_CtNoise16Slices8Rois128(benchmark::State& state)
{
    const auto& slices = noiseSlices();
    NoiseParams p;
    p.region = {64, 64, 384, 384};
    p.roiSize = 128;
    p.layout = RoiLayout::Ring;
    p.count = 8;
    p.detrendOrder = 1;
    for (auto _ : state) {
        CtNoiseResult r = measureCtNoise(slices, p);
        benchmark::DoNotOptimize(r.peakFrequency);
    }
}
BENCHMARK(BM_CtNoise16Slices8Rois128)->Unit(benchmark::kMillisecond);

void BM_CtTtfThreeInserts16Slices(benchmark::State& state)
{
    const auto& slices = insertSlices();
    const InsertGuess guesses[] = {{151, 159, 24}, {359, 171, 26}, {256, 381, 25}};
    for (auto _ : state)
        for (const InsertGuess& g : guesses) {
            TtfResult r = measureTtf(slices, g);
            benchmark::DoNotOptimize(r.f50);
        }
}
BENCHMARK(BM_CtTtfThreeInserts16Slices)->Unit(benchmark::kMillisecond);

void BM_CtRead16SlicesFromDicom(benchmark::State& state)
{
    std::vector<std::vector<std::uint8_t>> files;
    for (const Slice& s : noiseSlices())
        files.push_back(ctDicomBytes(s.hu, kSide, kSide, 0.5, "bench"));
    for (auto _ : state)
        for (const auto& f : files) {
            Slice s = readSlice(f, "bench.dcm");
            benchmark::DoNotOptimize(s.hu.data());
        }
}
BENCHMARK(BM_CtRead16SlicesFromDicom)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
