// tarven-cli as a whole process: start-up (--help), the tag listing and a
// render to PNG of the 18 MB DX file, each beside its baseline in the same
// run: dcmdump's own start-up and listing of the same file, and reading the
// file's bytes in process. Processes are timed by the wall clock; run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so
// that the programs alternate on a shared machine.
#include "io/rawload.h"

#include "dx_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with its output sent to /dev/null; false when it fails.
bool runQuiet(const std::vector<std::string>& argv)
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
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runProcess(benchmark::State& state, const std::vector<std::string>& argv)
{
    if (argv[0].empty()) {
        state.SkipWithError("program not found");
        return;
    }
    if (!runQuiet(argv)) { // also warms the page cache
        state.SkipWithError("the program failed");
        return;
    }
    for (auto _ : state)
        if (!runQuiet(argv))
            state.SkipWithError("the program failed");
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

void BM_ReadFileBytes(benchmark::State& state)
{
    const std::string& path = dxPath();
    for (auto _ : state) {
        const auto data = tarven::readWholeFile(path);
        benchmark::DoNotOptimize(data.data());
    }
}

BENCHMARK(BM_DcmdumpVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliHelp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmdumpFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliTags)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliRenderPng)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
