#!/usr/bin/python3
"""The Wiener run of bench_wiener (1024 x 1024 ROI, N 512, M 16, shifts 64
along and 16 across, per-line trend of order 2, averaged-profile trend of
order 1) written with vectorised numpy, timed in process by processor time:
the outside reference for BM_WienerRun. Run it beside bench_wiener, e.g.
alternately: python3 bench/ws_numpy_reference.py; bench_wiener --benchmark_filter=WienerRun/directionY:0
"""
import time

import numpy as np

SIDE, N, M, STEP_ALONG, STEP_ACROSS, DELTA = 1024, 512, 16, 64, 16, 0.5
rng = np.random.default_rng(3)
image = (np.floor(rng.normal(1000.0, 30.0, (SIDE, SIDE))) - 1024.0).astype(np.float64)
x = np.arange(SIDE, dtype=np.float64)
V2 = np.vander(x, 3, increasing=True)
V1 = np.vander(x, 2, increasing=True)
A2, A1 = V2.T @ V2, V1.T @ V1


def run():
    spectrum = np.zeros(N)
    count = 0
    for across in range(0, SIDE - M + 1, STEP_ACROSS):
        strip = image[across:across + M, :]                      # M lines x L
        fitted = (V2 @ np.linalg.solve(A2, V2.T @ strip.T)).T
        profile = (strip - fitted).sum(axis=0) / M
        profile -= V1 @ np.linalg.solve(A1, V1.T @ profile)
        segments = np.lib.stride_tricks.sliding_window_view(profile, N)[::STEP_ALONG]
        f = np.fft.fft(segments, axis=1)
        spectrum += (f.real ** 2 + f.imag ** 2).sum(axis=0) * DELTA * (M * DELTA) / N
        count += len(segments)
    return spectrum / count, count


run()
times = []
for _ in range(7):
    start = time.process_time()
    for _ in range(10):
        _, segments = run()
    times.append((time.process_time() - start) / 10)
times.sort()
print(f"numpy Wiener run: median {times[3] * 1e3:.2f} ms processor time per run "
      f"(min {times[0] * 1e3:.2f}), {segments} segments")
