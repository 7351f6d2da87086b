#!/usr/bin/env python3
"""The baseline of bench/nps_compare.py: the same 2D NPS steps as tarven-cli nps, in numpy.

Reads a DICOM file (pydicom), takes the area, fits and removes a 2nd-order polynomial over it,
tiles it into half-overlapping 256 x 256 ROIs, |FFT2|^2 * dx dy / (Nx Ny) averaged, the 1D cut
along u (7 rows each side of the axis, radial frequency, bins of 0.01/dx) and the radial average;
prints the Parseval figures and a few values as JSON.
usage: nps_numpy.py FILE X Y W H [SIZE]
"""
import json
import sys

import numpy as np
import pydicom


def main():
    path = sys.argv[1]
    x, y, w, h = (int(v) for v in sys.argv[2:6])
    n = int(sys.argv[6]) if len(sys.argv) > 6 else 256
    ds = pydicom.dcmread(path)
    dx = float(ds.PixelSpacing[0])
    img = ds.pixel_array.astype(np.float64)[y:y + h, x:x + w]
    # second-order polynomial over the whole area
    yy, xx = np.mgrid[0:h, 0:w]
    xs = (xx - (w - 1) / 2) / max(1, (w - 1) / 2)
    ys = (yy - (h - 1) / 2) / max(1, (h - 1) / 2)
    basis = np.stack([np.ones_like(xs), xs, ys, xs * xs, xs * ys, ys * ys], axis=-1).reshape(-1, 6)
    coef, *_ = np.linalg.lstsq(basis, img.ravel(), rcond=None)
    det = img - (basis @ coef).reshape(h, w)
    step = n // 2
    rois = [det[j:j + n, i:i + n] for j in range(0, h - n + 1, step) for i in range(0, w - n + 1, step)]
    stack = np.stack(rois)
    power = np.abs(np.fft.fft2(stack)) ** 2 * dx * dx / (n * n)
    nps = np.fft.fftshift(power.mean(axis=0))
    variance = float((stack ** 2).mean())
    integral = float(nps.sum() / (n * dx) ** 2)
    f = (np.arange(n) - n // 2) / (n * dx)
    fr = np.hypot(f[None, :], f[:, None])
    # the u cut: 7 rows each side of the u axis
    rows = np.r_[n // 2 - 7:n // 2, n // 2 + 1:n // 2 + 8]
    width = 0.01 / dx
    k = np.floor(fr[rows] / width + 0.5).astype(int)
    nb = int(np.floor(0.5 / dx / width + 1e-9)) + 1
    sel = k < nb
    cut = np.bincount(k[sel], nps[rows][sel], nb) / np.maximum(np.bincount(k[sel], None, nb), 1)
    # radial average up to Nyquist, bins of 1/(n dx)
    rw = 1 / (n * dx)
    kr = np.floor(fr / rw + 0.5).astype(int)
    kr[n // 2, n // 2] = -1
    nr = int(np.floor(0.5 / dx / rw + 1e-9)) + 1
    ok = (kr >= 0) & (kr < nr)
    radial = np.bincount(kr[ok], nps[ok], nr) / np.maximum(np.bincount(kr[ok], None, nr), 1)
    print(json.dumps({"rois": len(rois), "variance": variance, "nps_integral": integral,
                      "nps_x_nyquist": float(cut[-1]), "nps_radial_mean": float(radial[1:].mean())}))


if __name__ == "__main__":
    main()
