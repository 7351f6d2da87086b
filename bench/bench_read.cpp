// Reading a whole file into memory, 18 MB (the DX file) and 40 MB (above the
// 32 MB from which the C library maps every allocation afresh): the reader
// into a new vector and into a reused one, beside the same read into storage
// that is neither cleared nor reused before (huge pages advised), and beside
// the reader as first written (a cleared vector, then fread). Wall-clock
// times: the reader reads a large file in parts on threads side by side.
#include "io/rawload.h"

#include "dx_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

const std::string& pathOf(std::int64_t megabytes)
{
    if (megabytes == 18)
        return dxPath();
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "tarven_bench_40mb.raw";
        std::vector<std::uint8_t> bytes(40u << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 11));
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }();
    return path;
}

void BM_ReadNotCleared(benchmark::State& state)
{
    const std::string& path = pathOf(state.range(0));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
        ::lseek(fd, 0, SEEK_SET);
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::madvise(p, size, MADV_HUGEPAGE);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, static_cast<std::uint8_t*>(p) + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(p);
        ::munmap(p, size);
    }
}

void BM_ReadWholeFile(benchmark::State& state)
{
    const std::string& path = pathOf(state.range(0));
    for (auto _ : state) {
        const auto data = tarven::readWholeFile(path);
        benchmark::DoNotOptimize(data.data());
    }
}

void BM_ReadWholeFileReused(benchmark::State& state)
{
    const std::string& path = pathOf(state.range(0));
    tarven::ByteBuffer buffer; // as the window reads
    for (auto _ : state) {
        tarven::readWholeFile(path, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_ReadFirstVersion(benchmark::State& state)
{
    const std::string& path = pathOf(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
        std::fseek(f.get(), 0, SEEK_END);
        const long size = std::ftell(f.get());
        std::fseek(f.get(), 0, SEEK_SET);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(BM_ReadNotCleared)->Arg(18)->Arg(40)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWholeFile)->Arg(18)->Arg(40)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWholeFileReused)->Arg(18)->Arg(40)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFirstVersion)->Arg(18)->Arg(40)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
