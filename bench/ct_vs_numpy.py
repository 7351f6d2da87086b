#!/usr/bin/python3
"""CT noise and TTF: tarven-cli beside numpy, as whole processes, same run.

    bench/ct_vs_numpy.py BUILD_DIR [RUNS]

Writes the CT samples with BUILD_DIR/tarven-samples into a temporary folder,
makes 16 slice files of each (the four samples, each copied four times), and
times, as whole processes (start-up, reading the DICOM files, the measurement,
the JSON output), the median of RUNS runs (default 5) of

  tarven-cli ct-nps 16 slices --roi 64 64 384 384 --roi-size 128 --layout ring --count 8 --detrend 1
  tarven-cli ttf    16 slices --insert ... three inserts

beside this script's own numpy implementation of the same steps (pydicom to
read, the same ring of ROIs, per-ROI plane detrend, 2D FFT, radial bins of
1/(N dx), f_peak by argmax and f_av; for the TTF the insert centre by
centroid iterations only (no edge fit: less work than tarven), radial ESF in
0.1-pixel bins, central difference, Hann window, DFT). Prints the times and
the main results of both so that they can be compared.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

INSERTS = [(151, 159, 24), (359, 171, 26), (256, 381, 25)]


def read_slices(paths):
    import numpy as np
    import pydicom
    out = []
    for p in paths:
        d = pydicom.dcmread(p)
        hu = d.pixel_array.astype(np.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept)
        out.append(hu)
    dy, dx = (float(v) for v in d.PixelSpacing)
    return out, dx, dy


def numpy_nps(paths):
    import numpy as np
    slices, dx, dy = read_slices(paths)
    n, k = 128, 8
    x0, y0, w, h = 64, 64, 384, 384
    cx, cy = x0 + w / 2, y0 + h / 2
    radius = (min(w, h) - n) / 2 * 0.999
    rois = []
    for i in range(k):
        t = 2 * np.pi * i / k
        rois.append((int(round(cx + radius * np.sin(t) - n / 2)), int(round(cy - radius * np.cos(t) - n / 2))))
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    a = np.stack([np.ones(n * n), xx.ravel(), yy.ravel()], axis=1)
    pinv = np.linalg.pinv(a)
    acc = np.zeros((n, n))
    sds = []
    for s in slices:
        for (x, y) in rois:
            r = s[y:y + n, x:x + n]
            sds.append(r.std(ddof=1))
            det = r - (a @ (pinv @ r.ravel())).reshape(n, n)
            acc += np.abs(np.fft.fft2(det)) ** 2
    m = len(slices) * len(rois)
    nps = np.fft.fftshift(acc / m * dx * dy / (n * n))
    u = (np.arange(n) - n // 2) / (n * dx)
    v = (np.arange(n) - n // 2) / (n * dy)
    fr = np.hypot(*np.meshgrid(u, v))
    wbin = max(1 / (n * dx), 1 / (n * dy))
    nyq = min(1 / (2 * dx), 1 / (2 * dy))
    kbin = np.floor(fr / wbin + 0.5).astype(int)
    nb = int(np.floor(nyq / wbin + 1e-9)) + 1
    keep = (kbin < nb) & (fr > 0)
    sums = np.bincount(kbin[keep], weights=nps[keep], minlength=nb)
    counts = np.bincount(kbin[keep], minlength=nb)
    f = np.arange(1, nb) * wbin
    radial = sums[1:] / counts[1:]
    print(json.dumps({"f_peak": float(f[np.argmax(radial)]),
                      "f_av": float((f * radial).sum() / radial.sum()),
                      "noise_sd": float(np.sqrt(np.mean(np.square(sds)))),
                      "nps_integral": float(nps.sum() / (n * dx * n * dy))}))


def numpy_ttf(paths):
    import numpy as np
    slices, dx, dy = read_slices(paths)
    stack = np.stack(slices)
    px = np.sqrt(dx * dy)
    results = []
    for (gx, gy, gr) in INSERTS:
        reach = 2 * gr
        xa, xb = int(np.floor(gx - reach)), int(np.ceil(gx + reach)) + 1
        ya, yb = int(np.floor(gy - reach)), int(np.ceil(gy + reach)) + 1
        box = stack[:, ya:yb, xa:xb]
        mean = box.mean(axis=0)
        yy, xx = np.mgrid[ya:yb, xa:xb].astype(np.float64)
        cx, cy, rmm = gx * dx, gy * dy, gr * px
        for _ in range(5):
            r = np.hypot(xx * dx - cx, yy * dy - cy)
            bg = mean[(r >= 1.5 * rmm) & (r <= reach * px)].mean()
            c0 = mean[r <= 0.5 * rmm].mean() - bg
            wgt = np.clip((mean - bg) * np.sign(c0), 0, None) * (r <= 1.3 * rmm)
            cx, cy = (wgt * xx * dx).sum() / wgt.sum(), (wgt * yy * dy).sum() / wgt.sum()
        r = np.hypot(xx * dx - cx, yy * dy - cy)
        bg = mean[(r >= 1.5 * rmm) & (r <= reach * px)].mean()
        contrast = mean[r <= 0.5 * rmm].mean() - bg
        half = 0.9 * rmm
        delta = 0.1 * px
        r0 = rmm - half
        nb = int(np.ceil(2 * half / delta)) + 1
        k = np.floor((r - r0) / delta + 0.5).astype(int)
        ok = (k >= 0) & (k < nb)
        kk = np.broadcast_to(k, box.shape)[:, ok]
        vals = (box - bg)[:, ok]
        sums = np.bincount(kk.ravel(), weights=vals.ravel(), minlength=nb)
        cnt = np.bincount(kk.ravel(), minlength=nb)
        rr = r0 + np.arange(nb) * delta
        filled = cnt > 0
        esf = np.interp(rr, rr[filled], sums[filled] / cnt[filled]) / contrast
        lsf = np.zeros(nb)
        lsf[1:-1] = -(esf[2:] - esf[:-2]) / (2 * delta)
        uu = (rr - rmm) / half
        lsf *= np.where(np.abs(uu) < 1, np.cos(np.pi * uu / 2) ** 2, 0)
        f = np.linspace(0, 1 / (2 * max(dx, dy)), 129)
        t = np.abs(np.exp(-2j * np.pi * np.outer(f, rr - rmm)) @ lsf)
        arg = 2 * np.pi * f * delta
        t[1:] /= np.sin(arg[1:]) / arg[1:]
        t /= t[0]
        i = int(np.argmax(t <= 0.5))
        f50 = f[i - 1] + (t[i - 1] - 0.5) / (t[i - 1] - t[i]) * (f[i] - f[i - 1])
        results.append({"f50": float(f50), "contrast": float(contrast), "centre": [cx / dx, cy / dy]})
    print(json.dumps(results))


def timed(cmd, runs):
    times, out = [], None
    for _ in range(runs):
        t0 = time.perf_counter()
        p = subprocess.run(cmd, capture_output=True, text=True)
        times.append(time.perf_counter() - t0)
        if p.returncode != 0:
            sys.exit("failed: " + " ".join(cmd) + "\n" + p.stderr)
        out = p.stdout
    return statistics.median(times) * 1000, out


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--numpy-nps":
        return numpy_nps(sys.argv[2:])
    if len(sys.argv) >= 2 and sys.argv[1] == "--numpy-ttf":
        return numpy_ttf(sys.argv[2:])
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    cli = os.path.join(build, "tarven-cli")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([os.path.join(build, "tarven-samples"), tmp], check=True)
        sets = {}
        for stem in ("ct_noise", "ct_ttf"):
            files = []
            for copy in range(4):
                for k in range(1, 5):
                    dst = os.path.join(tmp, f"{stem}_{k:02d}_{copy}.dcm")
                    shutil.copyfile(os.path.join(tmp, f"{stem}_{k:02d}.dcm"), dst)
                    files.append(dst)
            sets[stem] = files
        me = os.path.abspath(__file__)
        inserts = [a for g in INSERTS for a in ("--insert", *map(str, g))]
        rows = [
            ("ct-nps, 16 x 512^2, 8 ROIs of 128^2", [cli, "ct-nps", *sets["ct_noise"], "--roi", "64", "64", "384", "384",
                                                      "--roi-size", "128", "--layout", "ring", "--count", "8",
                                                      "--detrend", "1", "--format", "json"],
             [sys.executable, me, "--numpy-nps", *sets["ct_noise"]]),
            ("ttf, three inserts over 16 slices", [cli, "ttf", *sets["ct_ttf"], *inserts, "--format", "json"],
             [sys.executable, me, "--numpy-ttf", *sets["ct_ttf"]]),
        ]
        print(f"load average before: {os.getloadavg()[0]:.2f}; median of {runs} runs, whole processes")
        print(f"{'task':40s} {'tarven-cli ms':>14s} {'numpy ms':>10s}")
        for name, ours, theirs in rows:
            t_ours, o_ours = timed(ours, runs)
            t_np, o_np = timed(theirs, runs)
            print(f"{name:40s} {t_ours:14.1f} {t_np:10.1f}")
            j, k = json.loads(o_ours), json.loads(o_np)
            if isinstance(k, list):
                print("   tarven f50:", [round(t["f50"], 4) for t in j["inserts"]], " numpy f50:", [round(t["f50"], 4) for t in k])
            else:
                print("   tarven f_peak, f_av, SD:", round(j["f_peak"], 4), round(j["f_av"], 4), round(j["noise_sd"], 3),
                      " numpy:", round(k["f_peak"], 4), round(k["f_av"], 4), round(k["noise_sd"], 3))
        print(f"load average after: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
