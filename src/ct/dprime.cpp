/*
 * Computes the detectability index d' by trapezoid sums over radial frequency, from 0 to the end
 * of the shorter of the NPS and TTF curves. checkCurve validates both tables first, and Curve::at
 * interpolates them at each grid frequency. taskFunction gives the disc's Fourier transform in
 * closed form. For NPWE only, EyeFilter weights each frequency by the visual response.
 */
#include "ct/dprime.h"

#include "common/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarven::ct {

namespace {
constexpr double pi = std::numbers::pi;

void checkCurve(const Curve& c, const char* what)
{
    // At least two rows of equal length, all finite, frequencies strictly increasing; rows in
    // messages are numbered from 1.
    if (c.f.size() < 2 || c.f.size() != c.v.size())
        throw Error(std::string(what) + ": at least two frequency rows are needed");
    for (std::size_t i = 0; i < c.f.size(); ++i) {
        if (!std::isfinite(c.f[i]) || !std::isfinite(c.v[i]))
            throw Error(std::string(what) + ": row " + std::to_string(i + 1) + " is not a number");
        if (i > 0 && !(c.f[i] > c.f[i - 1]))
            throw Error(std::string(what) + ": the frequencies must increase (row " + std::to_string(i + 1) + ")");
    }
}
} // namespace

double Curve::at(double x) const
{
    if (f.empty() || x > f.back())
        return 0.0;
    if (x <= f.front())
        return v.front(); // held down to 0: a radial NPS starts one bin above it
    // The first frequency above x, so f[i - 1] <= x < f[i]. Example: f = {0.1, 0.2}, v = {4, 6} at
    // x = 0.15 gives t = 0.5 and 5.
    const auto it = std::upper_bound(f.begin(), f.end(), x);
    // Reached only for x equal to the last frequency.
    if (it == f.end())
        return v.back();
    const auto i = static_cast<std::size_t>(it - f.begin());
    const double t = (x - f[i - 1]) / (f[i] - f[i - 1]);
    return v[i - 1] + t * (v[i] - v[i - 1]);
}

double EyeFilter::operator()(double f) const
{
    // Object cycles per mm times the mm subtended by one degree at the viewing distance. At 0.5
    // c/mm, 500 mm and magnification 1, rho = 4.36 cycles per degree.
    const double rho = f * magnification * viewingDistanceMm * pi / 180.0;
    // b = 0.040625. Setting the derivative of rho^1.3 exp(-b rho^2) to zero gives rho^2 = 1.3 /
    // (2b) = 16, a peak at rho = 4.
    const double b = 1.3 / (2 * 4.0 * 4.0);
    return std::pow(rho, 1.3) * std::exp(-b * rho * rho);
}

double taskFunction(const Task& t, double f)
{
    const double a = t.diameterMm / 2, n = t.designerPower;
    // int_0^a (1 - r^2/a^2)^n J0(2 pi f r) 2 pi r dr
    //   = 2 pi a^2 2^n Gamma(n + 1) J_{n+1}(x) / x^{n+1},  x = 2 pi f a.
    const double x = 2 * pi * f * a;
    if (x < 1e-8)
        return t.contrastHu * pi * a * a / (n + 1);
    return t.contrastHu * 2 * pi * a * a * std::pow(2.0, n) * std::tgamma(n + 1) * std::cyl_bessel_j(n + 1, x) /
           std::pow(x, n + 1);
}

DprimeResult dprime(const Curve& nps, const Curve& ttf, const Task& task, Observer observer, const EyeFilter& eye)
{
    checkCurve(nps, "NPS");
    checkCurve(ttf, "TTF");
    if (!(task.diameterMm > 0) || !(task.contrastHu != 0) || !std::isfinite(task.contrastHu))
        throw Error("d': the task needs a positive diameter and a contrast other than 0");
    if (!(task.designerPower >= 0))
        throw Error("d': the designer profile power must be 0 or more");
    DprimeResult r;
    // The integrals stop where the shorter curve ends, since Curve::at is 0 beyond a curve's last
    // frequency.
    r.fMax = std::min(nps.f.back(), ttf.f.back());
    const double f0 = 0;
    if (!(r.fMax > std::max(nps.f.front(), ttf.f.front())))
        throw Error("d': the NPS and the TTF share no frequency range");
    // Trapezoids on a fine grid: the task function oscillates with period
    // about 1 / D in f, so the step is a small fraction of that and of the
    // tables' own spacing.
    const double step = std::min(1.0 / (64 * task.diameterMm), (r.fMax - f0) / 4000);
    // Example: D = 5 mm and fMax = 1 c/mm give steps of 0.003125 and 0.00025; the smaller wins and
    // n = 4000. The grid spacing is then fMax / n, which is never more than the step.
    const auto n = static_cast<std::size_t>(std::ceil((r.fMax - f0) / step));
    double num = 0, den = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        const double f = f0 + (r.fMax - f0) * static_cast<double>(i) / static_cast<double>(n);
        const double w = (i == 0 || i == n) ? 0.5 : 1.0;
        const double wt = taskFunction(task, f) * ttf.at(f);
        // For NPW the eye weight stays 1, so the sums reduce to the NPW formula.
        double e2 = 1;
        if (observer == Observer::Npwe) {
            const double e = eye(f);
            e2 = e * e;
        }
        // The 2 pi f ring factor turns the 2D integral into a radial one. The trapezoid
        // half-weights sit on the end points, and the f = 0 point contributes nothing.
        const double ring = 2 * pi * f * w;
        num += ring * wt * wt * e2;
        den += ring * wt * wt * nps.at(f) * e2 * e2;
    }
    num *= (r.fMax - f0) / static_cast<double>(n);
    den *= (r.fMax - f0) / static_cast<double>(n);
    if (!(den > 0))
        throw Error("d': the NPS is zero wherever the task has signal");
    // The square of W cancels the contrast's sign, and d' grows in proportion to |contrast|: the
    // numerator goes as C^2 and the root of the denominator as C.
    r.dprime = num / std::sqrt(den);
    char b[256];
    if (observer == Observer::Npw)
        std::snprintf(b, sizeof b, "NPW, disc %.4g mm, %.4g HU, designer power %.3g, 0 to %.4g c/mm",
                      task.diameterMm, task.contrastHu, task.designerPower, r.fMax);
    else
        std::snprintf(b, sizeof b,
                      "NPWE, disc %.4g mm, %.4g HU, designer power %.3g, 0 to %.4g c/mm; eye filter rho^1.3 "
                      "exp(-0.0406 rho^2) peaking at 4 cycles/degree, viewing distance %.4g mm, magnification %.3g",
                      task.diameterMm, task.contrastHu, task.designerPower, r.fMax, eye.viewingDistanceMm,
                      eye.magnification);
    r.method = b;
    return r;
}

} // namespace tarven::ct
