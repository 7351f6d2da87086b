#pragma once
// The "EdgeMTF" window: the presampled MTF of a tilted edge or slit in the
// main window's ROI. It holds the ROI's values as the hand-off read them;
// "Calculate" converts the parameter controls, calls the engine
// (presampled/edge_roi.h, the same call as tarven-cli edge-mtf) and shows
// the charts, the results table and the warnings.
#include "presampled/edge_roi.h"

#include <QWidget>

#include <functional>
#include <optional>

class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class EdgeMtfWindow : public QWidget {
    Q_OBJECT
public:
    explicit EdgeMtfWindow(QWidget* parent = nullptr);

    // ---- parameters ----
    QRadioButton* DirectionFound = nullptr;  // direction found from the image
    QRadioButton* DirectionX = nullptr;      // ESF along x: an edge along the columns
    QRadioButton* DirectionY = nullptr;      // ESF along y: an edge along the rows
    QRadioButton* MethodIec = nullptr;       // IEC N-line re-projection
    QRadioButton* MethodBinning = nullptr;   // distance binning
    QSpinBox* SpinOversample = nullptr;      // bins per pixel for binning, 4 .. 10
    QCheckBox* CheckKernelCorrection = nullptr;
    QCheckBox* CheckSmooth = nullptr;
    QCheckBox* CheckSlit = nullptr;
    QLineEdit* EditPixelSpacing = nullptr;   // mm
    QLabel* LabelRoi = nullptr;              // the ROI handed over
    QPushButton* ButtonCalculate = nullptr;

    // ---- results ----
    QTabWidget* ResultPages = nullptr;
    QChartView* ChartMtf = nullptr;
    QChartView* ChartEsf = nullptr;
    QChartView* ChartLsf = nullptr;
    QLineSeries* SeriesMtf = nullptr;
    QLineSeries* SeriesEsf = nullptr;
    QLineSeries* SeriesLsf = nullptr;
    QTableWidget* TableResults = nullptr;    // quantity, value, unit
    QPlainTextEdit* MemoWarnings = nullptr;
    QPushButton* ButtonCopyMtf = nullptr;
    QPushButton* ButtonCopyEsf = nullptr;
    QPushButton* ButtonCopyLsf = nullptr;
    QPushButton* ButtonCopySummary = nullptr;

    // The hand-off: the ROI's values and the pixel spacing of the image
    // (0 when it has none), then a calculation.
    void handOver(tarven::presampled::EdgeRoiValues roi, double pixelSpacing);

    // The last result, when the last calculation succeeded.
    const std::optional<tarven::presampled::EdgeMtfResult>& result() const { return result_; }

    // Called with the fitted edge (slit) in image coordinates after each
    // successful calculation, so the main window can draw it.
    std::function<void(double x0, double y0, double x1, double y1)> onEdgeFitted;

    void ButtonCalculateClick();
    void copyTable(tarven::presampled::EdgeTable table);

private:
    void createControls();
    void connectHandlers();
    void showResult();
    tarven::presampled::EdgeMtfOptions options() const;

    tarven::presampled::EdgeRoiValues roi_;
    std::optional<tarven::presampled::EdgeMtfResult> result_;
};
