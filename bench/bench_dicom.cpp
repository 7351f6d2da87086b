// The DICOM reader's walk on a synthetic 3000 x 3000 16-bit DX file (18 MB,
// about 40 elements), beside reading the file's bytes from disk; and the
// whole engine path of a load up to the first paint (read, walk, render).
#include "dicom/anonymise.h"
#include "dicom/walk.h"
#include "io/rawload.h"
#include "viewer/render.h"

#include "dx_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

void BM_ReadFileBytes(benchmark::State& state)
{
    const std::string& path = dxPath();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto data = tarven::readWholeFile(path);
        bytes += static_cast<std::int64_t>(data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_WalkDicom(benchmark::State& state)
{
    const auto data = tarven::readWholeFile(dxPath());
    const auto& dict = tarven::dicom::builtinDictionary();
    for (auto _ : state) {
        const auto r = tarven::dicom::walkDicom(data, dict, false);
        if (!r.pixelOffset || r.rows.size() < 40)
            state.SkipWithError("walk did not reach the pixels");
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["elements"] = static_cast<double>(tarven::dicom::walkDicom(data, dict, false).rows.size());
}
BENCHMARK(BM_WalkDicom)->Unit(benchmark::kMillisecond);

// Read the file, walk it, build the grey table and paint the 512 x 512 view.
void BM_LoadToFirstPaint(benchmark::State& state)
{
    const std::string& path = dxPath();
    const auto& dict = tarven::dicom::builtinDictionary();
    std::vector<std::uint8_t> display(512 * 512 * 3);
    auto table = std::make_unique<tarven::GreyTable>();
    for (auto _ : state) {
        const auto data = tarven::readWholeFile(path);
        const auto r = tarven::dicom::walkDicom(data, dict, false);
        const auto view = tarven::computeView({kSide, kSide, kSide / 2, kSide / 2, 1, 512, 512});
        tarven::buildGreyTable({16384, 8192, false}, false, *table);
        tarven::renderDisplay(view, data, r.pixelOffset.value_or(0), kSide, *table,
                              tarven::Bitmap24{512, 512, 512 * 3, display.data()});
        benchmark::DoNotOptimize(display.data());
    }
}
BENCHMARK(BM_LoadToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_AnonymisedCopy(benchmark::State& state)
{
    const auto data = tarven::readWholeFile(dxPath());
    const auto& dict = tarven::dicom::builtinDictionary();
    for (auto _ : state) {
        const auto c = tarven::dicom::anonymisedCopy(data, static_cast<std::int64_t>(data.size()), dict);
        benchmark::DoNotOptimize(c.bytes.data());
    }
}
BENCHMARK(BM_AnonymisedCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
