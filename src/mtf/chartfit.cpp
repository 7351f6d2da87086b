/*
 * Builds line charts and keeps their value axes readable. setUpLineChart and lineChartView put one
 * series on a bottom and a left value axis, curvePoints pairs sample vectors into points, and
 * showPoints replaces a series' points and fits each value axis to the finite ones. Every linear
 * range goes through setRoundRange, which widens it to the round ticks of roundTicks. The first
 * time setRoundRange meets an axis, it marks the axis with a dynamic property and connects its
 * rangeChanged, so a later zoom gets round ticks again. decadeRange and setDecadeRange do the same
 * for logarithmic axes, using whole powers of ten.
 */
#include "mtf/chartfit.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tarven {

void setUpLineChart(QChart* chart, QLineSeries* series)
{
    chart->legend()->hide();
    QPen pen(Qt::red);
    pen.setWidth(1);
    series->setPen(pen);
    chart->addSeries(series);
    // Both axes start at [0, 1] through setRoundRange, which also hooks them so the ticks are
    // rounded again after a zoom.
    auto* x = new QValueAxis(chart);
    auto* y = new QValueAxis(chart);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    setRoundRange(x, 0, 1);
    setRoundRange(y, 0, 1);
}

QChartView* lineChartView(QWidget* parent, const char* name, const QString& title, const QString& xTitle,
                          const QString& yTitle, QLineSeries*& series, const char* seriesName)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    series = new QLineSeries(chart);
    series->setObjectName(QString::fromLatin1(seriesName));
    series->setName(title);
    setUpLineChart(chart, series);
    // The chart is new, so the only horizontal and vertical axes are the two setUpLineChart just
    // added, and first() titles them.
    chart->axes(Qt::Horizontal).first()->setTitleText(xTitle);
    chart->axes(Qt::Vertical).first()->setTitleText(yTitle);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRubberBand(QChartView::RectangleRubberBand);
    return view;
}

QList<QPointF> curvePoints(const std::vector<double>& x, const std::vector<double>& y)
{
    QList<QPointF> p;
    // Pairs stop at the shorter vector: an x of 5 values and a y of 3 give 3 points.
    p.reserve(static_cast<qsizetype>(std::min(x.size(), y.size())));
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        p.append(QPointF(x[i], y[i]));
    return p;
}

namespace {
// A range that shows every value: an empty or flat set of values gets a
// range of width 1 (or of its own size) around them.
void fit(QValueAxis* axis, double lo, double hi)
{
    // The negated test also catches NaN bounds and the "no finite point" pair that showPoints
    // passes (0, -1), and both become [0, 1].
    if (!(lo <= hi)) {
        lo = 0;
        hi = 1;
    }
    if (lo == hi) {
        // A flat set at 4 becomes [2, 6]; a flat set at 0 becomes [-1, 1].
        const double pad = lo == 0 ? 1.0 : std::abs(lo) * 0.5;
        lo -= pad;
        hi += pad;
    }
    setRoundRange(axis, lo, hi);
}

// Ticks at whole multiples of the step for whatever range the axis shows.
void roundTheTicks(QValueAxis* axis, double lo, double hi)
{
    // Only the anchor, interval and label format change, never the shown range: a zoom to [0.13,
    // 0.57] gets step 0.1 anchored at 0.1, with one decimal.
    const RoundTicks t = roundTicks(lo, hi);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(t.lo);
    axis->setTickInterval(t.step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(t.decimals) + QStringLiteral("f"));
}
} // namespace

RoundTicks roundTicks(double lo, double hi)
{
    RoundTicks t;
    // A non-finite bound returns the default: [0, 1] with step 1.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return t;
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == hi) {
        const double pad = lo == 0 ? 1.0 : std::abs(lo) * 0.5;
        lo -= pad;
        hi += pad;
    }
    // For [0, 37]: raw is 7.4, magnitude is 1 and n is 7.4, so the step is 5, the range is [0, 40]
    // and there are 0 decimals.
    const double raw = (hi - lo) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double step = (n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10) * magnitude;
    // A small tolerance keeps a bound that is a multiple of the step (up to
    // rounding) from being widened by a whole step.
    const double eps = 1e-9;
    t.step = step;
    t.lo = std::floor(lo / step + eps) * step;
    t.hi = std::ceil(hi / step - eps) * step;
    // Keeps at least one interval if rounding collapsed the range.
    if (t.hi <= t.lo)
        t.hi = t.lo + step;
    // A step of 0.05 has log10 of -1.30, which floors to -2, giving 2 decimals; a step of 20 gives
    // a negative count, which is clamped to 0.
    t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + eps)));
    return t;
}

DecadeRange decadeRange(double lo, double hi)
{
    DecadeRange d;
    // A logarithmic range needs lo > 0: a zero, negative or NaN lo, or a non-finite hi, returns
    // [1, 10].
    if (!(lo > 0) || !std::isfinite(lo) || !std::isfinite(hi))
        return d;
    if (hi < lo)
        std::swap(lo, hi);
    const double eps = 1e-9;
    const double a = std::floor(std::log10(lo) + eps);
    // [0.3, 250] gives a = -1 and b = 3, so the range is [0.1, 1000]; [10, 10] gives a = b = 1, b
    // is raised to 2, and the range is [10, 100].
    double b = std::ceil(std::log10(hi) - eps);
    if (b <= a)
        b = a + 1;
    d.lo = std::pow(10.0, a);
    d.hi = std::pow(10.0, b);
    return d;
}

void setRoundRange(QValueAxis* axis, double lo, double hi)
{
    const RoundTicks t = roundTicks(lo, hi);
    const char* followed = "tarvenRoundTicks";
    // The property marks an axis that is already connected, so repeated calls do not stack
    // rangeChanged handlers; the axis as context ends the connection with the axis.
    if (!axis->property(followed).toBool()) {
        axis->setProperty(followed, true);
        QObject::connect(axis, &QValueAxis::rangeChanged, axis,
                         [axis](qreal min, qreal max) { roundTheTicks(axis, min, max); });
    }
    // The ticks first: the chart lays the axis out as soon as its range
    // changes, and the old step over a much wider range would make thousands.
    roundTheTicks(axis, t.lo, t.hi);
    // When this changes the range, the connected handler derives the ticks again from the range
    // now shown.
    axis->setRange(t.lo, t.hi);
}

void setDecadeRange(QLogValueAxis* axis, double lo, double hi)
{
    const DecadeRange d = decadeRange(lo, hi);
    axis->setBase(10.0);
    axis->setLabelFormat(QStringLiteral("%g"));
    // Eight minor ticks fall on the multiples 2 to 9 between two decades.
    axis->setMinorTickCount(8);
    axis->setRange(d.lo, d.hi);
}

void setAxisTitles(QChart* chart, const QString& bottom, const QString& left)
{
    // Axes with any other alignment keep their titles; if several axes share an alignment, each
    // gets the same title.
    for (QAbstractAxis* a : chart->axes()) {
        if (a->alignment() == Qt::AlignBottom)
            a->setTitleText(bottom);
        else if (a->alignment() == Qt::AlignLeft)
            a->setTitleText(left);
    }
}

void showPoints(QChart* chart, QLineSeries* series, const QList<QPointF>& points, std::optional<double> fixedYMin)
{
    series->replace(points);
    // x1 = -1 below x0 = 0 stands for "no finite point yet", and fit turns that pair into [0, 1]
    // if no point qualifies.
    double x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool first = true;
    for (const QPointF& p : points) {
        // One NaN or infinite point is skipped, so it cannot spoil the range of the others.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        if (first) {
            x0 = x1 = p.x();
            y0 = y1 = p.y();
            first = false;
            continue;
        }
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const auto horizontal = chart->axes(Qt::Horizontal);
    const auto vertical = chart->axes(Qt::Vertical);
    // Only value axes are fitted: qobject_cast gives null for a logarithmic axis, which is left as
    // it is.
    if (!horizontal.isEmpty())
        if (auto* ax = qobject_cast<QValueAxis*>(horizontal.first()))
            fit(ax, x0, x1);
    if (!vertical.isEmpty())
        if (auto* ay = qobject_cast<QValueAxis*>(vertical.first())) {
            if (fixedYMin) {
                // With no finite point the top is min + 1; otherwise it is the larger of the data
                // maximum and the floor. For a floor of 0 and y in [0.02, 0.93], the axis rounds
                // to [0, 1] with step 0.2.
                const double top = first ? *fixedYMin + 1 : std::max(y1, *fixedYMin);
                fit(ay, *fixedYMin, top > *fixedYMin ? top : *fixedYMin + 1);
            } else {
                fit(ay, y0, y1);
            }
        }
}

} // namespace tarven
