// tarven-cli as a whole process: start-up (--help), the tag listing and a
// render to PNG of the 18 MB DX file, each beside its baseline in the same
// run: dcmdump's own start-up and listing of the same file, and reading the
// file's bytes in process. A process is timed by the processor time it used
// (user + system, from wait4), which a busy shared machine disturbs far less
// than the wall clock; run with --benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true so that the programs alternate.
#include "io/rawload.h"

#include "dx_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with its output sent to /dev/null; the processor seconds
// it used, or a negative value when it fails.
double runQuiet(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runProcess(benchmark::State& state, const std::vector<std::string>& argv)
{
    if (argv[0].empty()) {
        state.SkipWithError("program not found");
        return;
    }
    if (runQuiet(argv) < 0) { // also warms the page cache
        state.SkipWithError("the program failed");
        return;
    }
    for (auto _ : state) {
        const double used = runQuiet(argv);
        if (used < 0)
            state.SkipWithError("the program failed");
        state.SetIterationTime(used);
    }
}

const std::string kCli = TARVEN_CLI;
const std::string kDcmdump = TARVEN_DCMDUMP;

void BM_DcmdumpVersion(benchmark::State& s) { runProcess(s, {kDcmdump, "--version"}); }
void BM_CliHelp(benchmark::State& s) { runProcess(s, {kCli, "--help"}); }
void BM_DcmdumpFile(benchmark::State& s) { runProcess(s, {kDcmdump, dxPath()}); }
void BM_CliTags(benchmark::State& s) { runProcess(s, {kCli, "tags", dxPath()}); }
void BM_CliRenderPng(benchmark::State& s)
{
    const std::string out = (std::filesystem::temp_directory_path() / "tarven_bench_render.png").string();
    runProcess(s, {kCli, "render", dxPath(), "--out", out});
    std::remove(out.c_str());
}

// Reading the file in a fresh process: fresh storage every time, as the
// command has it (in process, storage freed below 32 MB is reused warm).
void BM_ReadFileInFreshStorage(benchmark::State& state)
{
    const std::string& path = dxPath();
    for (auto _ : state) {
        struct rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        {
            std::vector<std::uint8_t> fresh;
            tarven::readWholeFile(path, fresh);
            benchmark::DoNotOptimize(fresh.data());
            getrusage(RUSAGE_SELF, &after);
        }
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
        state.SetIterationTime(seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                               seconds(before.ru_stime));
        // Give the storage back to the system so the next read gets fresh pages.
        malloc_trim(0);
    }
}
BENCHMARK(BM_ReadFileInFreshStorage)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK(BM_DcmdumpVersion)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CliHelp)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DcmdumpFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CliTags)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CliRenderPng)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
