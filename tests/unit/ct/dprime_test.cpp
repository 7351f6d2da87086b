#include "ct/dprime.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace tarven::ct {
namespace {

constexpr double pi = std::numbers::pi;

// Composite Simpson rule on n (even) intervals: the reference integrals.
double simpson(const std::function<double(double)>& g, double a, double b, int n)
{
    const double h = (b - a) / n;
    double s = g(a) + g(b);
    for (int i = 1; i < n; ++i)
        s += g(a + i * h) * (i % 2 ? 4 : 2);
    return s * h / 3;
}

// The task function against a direct numerical Hankel transform of the
// designer profile C (1 - (2r/D)^2)^n, n = 0 (flat disc), 1 and 2.5.
TEST(CtDprime, TaskFunctionIsTheHankelTransformOfTheProfile)
{
    for (double power : {0.0, 1.0, 2.5}) {
        const Task task{6.0, 15.0, power};
        for (double f : {0.0, 0.05, 0.2, 0.45, 0.9}) {
            const double a = task.diameterMm / 2;
            const double ref = simpson(
                [&](double r) {
                    return task.contrastHu * std::pow(std::max(0.0, 1 - (r / a) * (r / a)), power) *
                           std::cyl_bessel_j(0, 2 * pi * f * r) * 2 * pi * r;
                },
                0, a, 20000);
            EXPECT_NEAR(taskFunction(task, f), ref, 1e-6 * task.contrastHu * a * a) << "n " << power << " f " << f;
        }
    }
}

// d' from NPS and TTF tables as the commands print them (NPS in bins of
// 0.01 / 0.5 mm up to Nyquist, TTF at 129 points) against the integrals of
// the analytic curves: a ramp-like NPS peaking at 0.3 c/mm and a Gaussian
// TTF, within 1 %, for both observers and two tasks.
TEST(CtDprime, MatchesTheIntegralOfAnalyticNpsAndTtf)
{
    const double nyquist = 1.0, f0 = 0.3, sigma = 0.6;
    auto npsOf = [&](double f) { return 40.0 * f / f0 * std::exp(0.5 - f * f / (2 * f0 * f0)) + 2.0; };
    auto ttfOf = [&](double f) { return std::exp(-2 * pi * pi * sigma * sigma * f * f); };
    Curve nps, ttf;
    for (int i = 0; i < 50; ++i) { // bin centres 0.01, 0.03, ... as the radial NPS gives them
        nps.f.push_back((i + 0.5) * 0.02);
        nps.v.push_back(npsOf(nps.f.back()));
    }
    nps.f.push_back(nyquist);
    nps.v.push_back(npsOf(nyquist));
    nps.f.insert(nps.f.begin(), 0.0);
    nps.v.insert(nps.v.begin(), npsOf(0.0));
    for (int i = 0; i <= 128; ++i) {
        ttf.f.push_back(nyquist * i / 128);
        ttf.v.push_back(ttfOf(ttf.f.back()));
    }
    const EyeFilter eye{500, 1};
    for (const Task& task : {Task{5.0, 10.0, 0}, Task{10.0, -4.0, 1.0}}) {
        for (Observer obs : {Observer::Npw, Observer::Npwe}) {
            auto e2 = [&](double f) { return obs == Observer::Npwe ? std::pow(eye(f), 2) : 1.0; };
            auto w2 = [&](double f) { return std::pow(taskFunction(task, f) * ttfOf(f), 2); };
            const double num = simpson([&](double f) { return 2 * pi * f * w2(f) * e2(f); }, 0, nyquist, 20000);
            const double den =
                simpson([&](double f) { return 2 * pi * f * w2(f) * npsOf(f) * e2(f) * e2(f); }, 0, nyquist, 20000);
            const double expected = num / std::sqrt(den);
            const DprimeResult r = dprime(nps, ttf, task, obs, eye);
            EXPECT_NEAR(r.dprime / expected, 1.0, 0.01) << task.diameterMm << " mm, observer " << int(obs);
            EXPECT_DOUBLE_EQ(r.fMax, nyquist);
        }
    }
}

// White noise, no blur, a disc much larger than a pixel: d'^2 -> C^2 pi a^2 / NPS
// (Parseval) as the integral reaches far enough.
TEST(CtDprime, WhiteNoiseLimitIsParseval)
{
    Curve nps{{0, 20}, {4.0, 4.0}}, ttf{{0, 20}, {1.0, 1.0}};
    const Task task{8.0, 5.0, 0};
    const double expected = std::sqrt(25.0 * pi * 16 / 4.0);
    EXPECT_NEAR(dprime(nps, ttf, task, Observer::Npw).dprime / expected, 1.0, 0.01);
}

TEST(CtDprime, BadInputIsRefused)
{
    const Curve good{{0, 0.5, 1}, {1, 1, 1}};
    const Task task{5, 10, 0};
    EXPECT_THROW(dprime({{0}, {1}}, good, task, Observer::Npw), Error);
    EXPECT_THROW(dprime({{0, 0.5, 0.4}, {1, 1, 1}}, good, task, Observer::Npw), Error);
    EXPECT_THROW(dprime(good, good, Task{0, 10, 0}, Observer::Npw), Error);
    EXPECT_THROW(dprime(good, good, Task{5, 0, 0}, Observer::Npw), Error);
    EXPECT_THROW(dprime({{0, 0.5, 1}, {0, 0, 0}}, good, task, Observer::Npw), Error);
    EXPECT_THROW(dprime(good, {{2, 3}, {1, 1}}, task, Observer::Npw), Error);
}

} // namespace
} // namespace tarven::ct
