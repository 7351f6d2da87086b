#!/usr/bin/env python3
"""Whole-process timing of the IEC 2D NPS: tarven-cli nps against bench/nps_numpy.py, same input,
same run. Both read the same DICOM file (1250 x 1250 flat image of the bundled samples), detrend
the whole area by a 2nd-order polynomial, tile it into 64 half-overlapping 256 x 256 ROIs, transform,
cut and average. Prints the median of REPEAT runs of each and both results.
usage: nps_compare.py TARVEN_CLI TARVEN_SAMPLES [REPEAT]   (PYTHON=... picks the numpy interpreter)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, repeat):
    times, out = [], None
    for _ in range(repeat):
        t0 = time.perf_counter()
        out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
        times.append(time.perf_counter() - t0)
    return statistics.median(times), min(times), out


def main():
    cli, samples = sys.argv[1], sys.argv[2]
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([samples, d], check=True)
        flat = os.path.join(d, "poisson_flat_1.dcm")
        ours = [cli, "nps", flat, "--roi", "0", "0", "1250", "1250", "--size", "256", "--overlap", "0.5",
                "--detrend", "2", "--format", "json"]
        # Debian's python3 carries python3-numpy and python3-pydicom; PYTHON overrides it.
        python = os.environ.get("PYTHON", "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable)
        numpy = [python, os.path.join(os.path.dirname(os.path.abspath(__file__)), "nps_numpy.py"),
                 flat, "0", "0", "1250", "1250", "256"]
        t_ours, m_ours, out_ours = timed(ours, repeat)
        t_np, m_np, out_np = timed(numpy, repeat)
        a, b = json.loads(out_ours), json.loads(out_np)
        print(f"load average: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
        print(f"tarven-cli nps : median {t_ours * 1000:7.1f} ms, best {m_ours * 1000:7.1f} ms  "
              f"(rois {a['rois']}, variance {a['variance']:.6g}, integral {a['nps_integral']:.6g}, "
              f"NPS_x at Nyquist {a['nps_x'][-1]:.6g})")
        print(f"numpy          : median {t_np * 1000:7.1f} ms, best {m_np * 1000:7.1f} ms  "
              f"(rois {b['rois']}, variance {b['variance']:.6g}, integral {b['nps_integral']:.6g}, "
              f"NPS_x at Nyquist {b['nps_x_nyquist']:.6g})")


if __name__ == "__main__":
    main()
