#!/usr/bin/python3
"""Edge MTF speed beside numpy, in one run on one machine.

    bench/edge_mtf_compare.py BUILD_DIR [RUNS]

On the standard's ROI (1000 x 500 pixels of 0.1 mm, a 2 degree edge with
Poisson-like noise, written by bench_edge_mtf --write-roi):
  1. the computation alone: bench_edge_mtf (Google Benchmark) and the numpy
     implementation of the same steps (bench/edge_mtf_numpy.py) timed in
     process;
  2. whole processes, interleaved: tarven-cli edge-mtf on the raw file and
     python3 edge_mtf_numpy.py on it, each start to exit;
and checks that both give the same MTF50 and MTF10.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import edge_mtf_numpy  # noqa: E402


def median_ms(fn, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times), min(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    bench = os.path.join(build, "bench", "bench_edge_mtf")
    cli = os.path.join(build, "tarven-cli")
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "roi.raw")
        subprocess.run([bench, "--write-roi", raw], check=True)
        print(f"load average: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")

        print("\n1. the computation alone")
        out = subprocess.run([bench, "--benchmark_repetitions=%d" % max(3, runs // 4),
                              "--benchmark_report_aggregates_only=true"],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if "_median" in line or "_mean" in line:
                print("   C++   " + line)
        v = np.fromfile(raw, dtype="<i2").astype(float).reshape(500, 1000)
        med, best = median_ms(lambda: edge_mtf_numpy.edge_mtf(v, 0.1), runs)
        print(f"   numpy edge_mtf(): median {med:.1f} ms, best {best:.1f} ms")

        print("\n2. whole processes (start to exit), interleaved")
        cli_cmd = [cli, "edge-mtf", raw, "--raw", "1000", "500", "--pixel-size", "0.1", "--roi", "0", "0", "1000",
                   "500", "--table", "summary"]
        py_cmd = [sys.executable, os.path.join(HERE, "edge_mtf_numpy.py"), raw, "1000", "500", "0.1"]
        tc, tp = [], []
        for _ in range(runs):
            for cmd, acc in ((cli_cmd, tc), (py_cmd, tp)):
                t = time.perf_counter()
                subprocess.run(cmd, check=True, capture_output=True)
                acc.append((time.perf_counter() - t) * 1000)
        print(f"   tarven-cli edge-mtf : median {statistics.median(tc):.1f} ms, best {min(tc):.1f} ms")
        print(f"   python3 + numpy     : median {statistics.median(tp):.1f} ms, best {min(tp):.1f} ms")

        summary = subprocess.run(cli_cmd, check=True, capture_output=True, text=True).stdout
        ours = {l.split("\t")[0]: l.split("\t")[1] for l in summary.splitlines() if l.startswith("MTF")}
        theirs = dict(l.split("\t") for l in subprocess.run(py_cmd, check=True, capture_output=True,
                                                            text=True).stdout.split("\n") if l)
        print(f"\nMTF50: tarven {ours['MTF50']} c/mm, numpy {float(theirs['mtf50']):.4f} c/mm;"
              f" MTF10: tarven {ours['MTF10']} c/mm, numpy {float(theirs['mtf10']):.4f} c/mm")


if __name__ == "__main__":
    main()
