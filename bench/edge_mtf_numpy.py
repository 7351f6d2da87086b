#!/usr/bin/python3
"""The presampled MTF of a tilted edge with numpy, step for step as
src/presampled/edge_mtf.cpp computes it (IEC N-line re-projection, [-1, 0, 1]
derivative, kernel and bin correction, |FFT| normalised at 0): the baseline
for bench/edge_mtf_compare.sh.

    edge_mtf_numpy.py RAWFILE WIDTH HEIGHT DX_MM   prints MTF50 and MTF10 in c/mm
"""
import sys

import numpy as np


def fit_line(line, pos):
    keep = np.ones(len(line), bool)
    for rnd in range(2):
        b, a = np.polyfit(line[keep], pos[keep], 1)
        res = np.abs(pos - (a + b * line))
        if rnd == 1:
            break
        limit = max(1.5, 3 * 1.4826 * np.median(res[keep]))
        drop = keep & (res > limit)
        if not drop.any():
            break
        keep &= ~drop
    return a, b


def fast_length(n):
    m = max(n, 2)
    while True:
        r = m
        for p in (2, 3, 5, 7):
            while r % p == 0:
                r //= p
        if r == 1:
            return m
        m += 1


def edge_mtf(v, dx):
    # Orientation: the edge runs along the columns when x has the larger mean gradient.
    gx = np.abs(np.diff(v, axis=1)).mean()
    gy = np.abs(np.diff(v, axis=0)).mean()
    if gy > gx:
        v = v.T
    lines, length = v.shape
    k = min(max(length // 8, 1), 8)
    step = v[:, -k:].mean(axis=1) - v[:, :k].mean(axis=1)
    sign = 1.0 if step.mean() > 0 else -1.0
    d = sign * (v[:, 2:] - v[:, :-2])  # positions 1 .. length-2
    # First positions: maximum of the 5-point smoothed derivative.
    c = np.cumsum(np.pad(d, ((0, 0), (3, 2))), axis=1)
    smooth = c[:, 5:] - c[:, :-5]
    first = np.argmax(smooth, axis=1) + 1.0
    li = np.arange(lines, dtype=float)
    a, b = fit_line(li, first)
    # Window: where the aligned mean derivative stays above 5 % of its peak.
    reach = min(64, length // 2)
    centre = np.rint(a + b * li).astype(int)
    offs = np.arange(-reach, reach + 1)
    xs = centre[:, None] + offs[None, :]
    ok = (xs >= 1) & (xs <= length - 2)
    vals = np.where(ok, np.take_along_axis(d, np.clip(xs - 1, 0, length - 3), axis=1), 0.0)
    prof = vals.sum(axis=0) / np.maximum(ok.sum(axis=0), 1)
    peak = prof.max()
    left = right = 0
    while left < reach and prof[reach - left - 1] > 0.05 * peak:
        left += 1
    while right < reach and prof[reach + right + 1] > 0.05 * peak:
        right += 1
    half = min(max(2 * max(left, right) + 2, 4), max(4, reach))
    # Refined positions: centroid of the derivative in the window.
    w = np.arange(-half, half + 1)
    xs = centre[:, None] + w[None, :]
    inside = (xs[:, 0] >= 1) & (xs[:, -1] <= length - 2)
    xs = xs[inside]
    wd = np.take_along_axis(d[inside], xs - 1, axis=1)
    sw = wd.sum(axis=1)
    good = sw > 0
    pos = (wd * xs).sum(axis=1)[good] / sw[good]
    a, b = fit_line(li[inside][good], pos)
    angle = np.arctan(b)
    n = max(1, int(round(1 / abs(b))))
    cos_a = np.cos(angle)
    groups = lines // n
    used = groups * n if groups >= 1 else lines
    first_line = (lines - used) // 2
    delta = cos_a / n
    rows = np.arange(first_line, first_line + used)
    edge = a + b * rows
    lo = np.max((0 - edge) * cos_a)
    hi = np.min((length - 1 - edge) * cos_a)
    ilo, ihi = int(np.ceil(lo / delta)), int(np.floor(hi / delta))
    bins = ihi - ilo + 1
    t = (np.arange(length)[None, :] - edge[:, None]) * (cos_a / delta) + 0.5 - ilo
    idx = np.floor(t).astype(np.int64).ravel()
    sel = (t.ravel() >= 0) & (idx < bins)
    s = np.bincount(idx[sel], weights=v[rows].ravel()[sel], minlength=bins)
    cnt = np.bincount(idx[sel], minlength=bins)
    filled = cnt > 0
    esf = np.interp(np.arange(bins), np.flatnonzero(filled), s[filled] / cnt[filled])
    lsf = np.zeros(bins)
    lsf[1:-1] = sign * (esf[2:] - esf[:-2]) / (2 * delta * dx)
    m = fast_length(bins)
    mag = np.abs(np.fft.rfft(lsf, m))
    mtf = mag / mag[0]
    nu = np.arange(1, len(mtf)) / m
    mtf[1:] /= np.sinc(nu) * np.sinc(2 * nu)
    f = np.arange(len(mtf)) / (m * delta * dx)
    keep = f <= 1 / dx * (1 + 1e-12)
    return f[keep], mtf[keep]


def crossing(f, m, level):
    k = np.flatnonzero(m < level)
    if len(k) == 0:
        return float("nan")
    k = k[0]
    t = (m[k - 1] - level) / (m[k - 1] - m[k])
    return f[k - 1] + t * (f[k] - f[k - 1])


def main():
    path, width, height, dx = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    v = np.fromfile(path, dtype="<i2", count=width * height).astype(float).reshape(height, width)
    f, m = edge_mtf(v, dx)
    print(f"mtf50\t{crossing(f, m, 0.5):.6f}\nmtf10\t{crossing(f, m, 0.1):.6f}")


if __name__ == "__main__":
    main()
