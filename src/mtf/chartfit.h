#pragma once
// Fills a line series and scales its chart's two value axes to the points.
#include <QList>
#include <QPointF>

#include <optional>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QLogValueAxis;
class QString;
class QValueAxis;
class QWidget;

namespace tarven {

// Sets up a chart with one red line series on a bottom and a left value
// axis, no legend.
void setUpLineChart(QChart* chart, QLineSeries* series);

// A chart view named `name` in parent holding one line chart set up as above,
// the series named `seriesName` (its legend text the title), the axes titled
// with their units, zoomed by dragging a rectangle. The caller places it.
QChartView* lineChartView(QWidget* parent, const char* name, const QString& title, const QString& xTitle,
                          const QString& yTitle, QLineSeries*& series, const char* seriesName);

// The points (x[i], y[i]) of a curve, as many as the shorter of the two has.
QList<QPointF> curvePoints(const std::vector<double>& x, const std::vector<double>& y);

// Replaces the series' points and fits both axes to them; fixedYMin keeps
// the vertical axis's minimum where the chart wants it (0 for the MTF).
void showPoints(QChart* chart, QLineSeries* series, const QList<QPointF>& points,
                std::optional<double> fixedYMin = std::nullopt);

// ---- legible axes, for every chart of the program ----

// Round ticks over [lo, hi]: a step of 1, 2 or 5 times a power of ten that
// cuts the range into about five intervals (never fewer than one, so at
// least two labelled ticks), the range widened to whole steps, and the
// number of decimals that shows the step exactly.
struct RoundTicks {
    double lo = 0, hi = 1, step = 1;
    int decimals = 0;
};
RoundTicks roundTicks(double lo, double hi);

// The whole decades that hold [lo, hi] (lo > 0): a logarithmic axis labels
// powers of ten only, so it shows at least two of them.
struct DecadeRange {
    double lo = 1, hi = 10;
};
DecadeRange decadeRange(double lo, double hi);

// Sets the axis's range to the round ticks of [lo, hi]; after any later
// change of range (a mouse zoom) the ticks are rounded again.
void setRoundRange(QValueAxis* axis, double lo, double hi);
// Sets a logarithmic axis's range to whole decades, with minor ticks at 2 .. 9.
void setDecadeRange(QLogValueAxis* axis, double lo, double hi);
// Titles of the bottom and left axes, each with its unit.
void setAxisTitles(QChart* chart, const QString& bottom, const QString& left);

} // namespace tarven
