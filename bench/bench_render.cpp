// The renderer's engine on a 512 x 512 view of a 3000 x 3000 16-bit image
// (reduce path, zoom code 1), beside a baseline loop that only reads the same
// 262,144 words and writes 3 bytes each. Then a 256 x 256 image enlarged x 2
// onto the display: the renderer on a pan step (the window unchanged, so its
// grey table kept), the same with the table rebuilt, the enlarge loop as first
// written (a division per display pixel), and a baseline loop that looks up
// each row once and replicates it.
#include "viewer/render.h"

#include <cstring>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kSide = 3000;
constexpr std::int64_t kHeader = 2048;

const std::vector<std::uint8_t>& image()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(kHeader + kSide * kSide * 2));
        std::mt19937 rng(7);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    }();
    return bytes;
}

void BM_BaselineReadWrite(benchmark::State& state)
{
    const auto& bytes = image();
    std::vector<std::uint8_t> out(512 * 512 * 3);
    const std::int64_t x0 = kSide / 2 - 256, y0 = kSide / 2 - 256;
    for (auto _ : state) {
        for (std::int64_t r = 0; r < 512; ++r) {
            const std::uint8_t* p = bytes.data() + kHeader + 2 * ((y0 + r) * kSide + x0);
            std::uint8_t* o = out.data() + r * 512 * 3;
            for (std::int64_t q = 0; q < 512; ++q, p += 2, o += 3) {
                const auto w = static_cast<std::uint8_t>((p[0] | (p[1] << 8)) >> 4);
                o[0] = o[1] = o[2] = w;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineReadWrite)->Unit(benchmark::kMicrosecond);

void BM_RenderReduce(benchmark::State& state)
{
    const auto& bytes = image();
    std::vector<std::uint8_t> display(512 * 512 * 3);
    const tarven::Bitmap24 bmp{512, 512, 512 * 3, display.data()};
    const auto view = tarven::computeView({kSide, kSide, kSide / 2, kSide / 2, 1, 512, 512});
    auto table = std::make_unique<tarven::GreyTable>();
    for (auto _ : state) {
        // The grey table is rebuilt on every render, as RenderView does.
        tarven::buildGreyTable({600, 600, false}, false, *table);
        tarven::renderDisplay(view, bytes, kHeader, kSide, *table, bmp);
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderReduce)->Unit(benchmark::kMicrosecond);

const std::vector<std::uint8_t>& small()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(kHeader + 256 * 256 * 2));
        std::mt19937 rng(9);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    }();
    return bytes;
}

void BM_BaselineEnlargeRows(benchmark::State& state)
{
    const auto& bytes = small();
    std::vector<std::uint8_t> out(512 * 512 * 3);
    auto table = std::make_unique<tarven::GreyTable>();
    tarven::buildGreyTable({600, 600, false}, false, *table);
    for (auto _ : state) {
        std::memset(out.data(), 255, out.size());
        for (std::int64_t r = 0; r < 256; ++r) {
            const std::uint8_t* p = bytes.data() + kHeader + 2 * r * 256;
            std::uint8_t* o = out.data() + 2 * r * 512 * 3;
            for (std::int64_t q = 0; q < 256; ++q, p += 2, o += 6)
                std::memset(o, (*table)[static_cast<std::uint32_t>(p[0] | (p[1] << 8))], 6);
            std::memcpy(out.data() + (2 * r + 1) * 512 * 3, out.data() + 2 * r * 512 * 3, 512 * 3);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineEnlargeRows)->Unit(benchmark::kMicrosecond);

void BM_RenderEnlarge(benchmark::State& state)
{
    const bool rebuildTable = state.range(0) != 0;
    const auto& bytes = small();
    std::vector<std::uint8_t> display(512 * 512 * 3);
    const tarven::Bitmap24 bmp{512, 512, 512 * 3, display.data()};
    const auto view = tarven::computeView({256, 256, 128, 128, -1, 512, 512});
    tarven::GreyTableCache tables;
    for (auto _ : state) {
        if (rebuildTable)
            tables = tarven::GreyTableCache();
        tarven::renderDisplay(view, bytes, kHeader, 256, tables.table({600, 600, false}, false), bmp);
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderEnlarge)->Arg(0)->Arg(1)->ArgName("tableRebuilt")->Unit(benchmark::kMicrosecond);

// The enlarge path as first written: the view row sampled once per image
// row, then every display pixel found by a division and copied.
void BM_RenderEnlargeFirstVersion(benchmark::State& state)
{
    const auto& bytes = small();
    std::vector<std::uint8_t> display(512 * 512 * 3);
    const auto v = tarven::computeView({256, 256, 128, 128, -1, 512, 512});
    auto table = std::make_unique<tarven::GreyTable>();
    for (auto _ : state) {
        tarven::buildGreyTable({600, 600, false}, false, *table);
        std::memset(display.data(), 255, display.size());
        const std::int64_t right = std::min<std::int64_t>(v.right, 512), bottom = std::min<std::int64_t>(v.bottom, 512);
        const std::int64_t srcCols = std::min(v.cols, (right - 1) / v.factor + 1);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(srcCols * 3));
        std::int64_t cachedRow = -1;
        for (std::int64_t Y = 0; Y < bottom; ++Y) {
            const std::int64_t r = std::min(Y / v.factor, v.rows - 1);
            if (r != cachedRow) {
                const std::uint8_t* p = bytes.data() + kHeader + 2 * ((v.y0 + r) * 256 + v.x0);
                for (std::int64_t q = 0; q < srcCols; ++q, p += 2)
                    std::memset(line.data() + q * 3, (*table)[static_cast<std::uint32_t>(p[0] | (p[1] << 8))], 3);
                cachedRow = r;
            }
            std::uint8_t* out = display.data() + Y * 512 * 3;
            for (std::int64_t X = 0; X < right; ++X) {
                const std::int64_t q = std::min(X / v.factor, srcCols - 1);
                std::memcpy(out + X * 3, line.data() + q * 3, 3);
            }
        }
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderEnlargeFirstVersion)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
