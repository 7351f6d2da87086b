#pragma once
// The "NNPS" window: the 2D noise power spectrum, its normalised form and the DQE of the main
// window's ROI (the area tiled into ROIs). It holds the area's values as the hand-off read them;
// "Calculate" converts the parameter controls and calls the engine (noise/report.h runNps, the same
// call as tarven-cli nps), then shows the 2D spectrum, the cuts, the radial average, the DQE when an
// MTF and K_a are given, and the results table.
#include "noise/dqe.h"
#include "noise/report.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class NnpsWindow : public QWidget {
    Q_OBJECT
public:
    explicit NnpsWindow(QWidget* parent = nullptr);

    // ---- parameters ----
    QLineEdit* EditRoiSize = nullptr; // pixels, square ROIs
    QLineEdit* EditOverlap = nullptr; // 0 .. < 1
    QRadioButton* RadioDetrend0 = nullptr;
    QRadioButton* RadioDetrend1 = nullptr;
    QRadioButton* RadioDetrend2 = nullptr;
    QCheckBox* CheckPerRoi = nullptr;
    QLineEdit* EditPixelSpacing = nullptr; // mm
    QRadioButton* RadioConvNone = nullptr;
    QRadioButton* RadioConvLinear = nullptr;
    QRadioButton* RadioConvLog = nullptr;
    QRadioButton* RadioConvSqrt = nullptr;
    QRadioButton* RadioConvFit = nullptr; // fitted to flat images at known air kermas
    QComboBox* ComboFitKind = nullptr;    // linear, log, sqrt
    QLineEdit* EditConvA = nullptr;
    QLineEdit* EditConvB = nullptr;
    QPushButton* ButtonAddFlat = nullptr;   // a flat image and its air kerma for the fit
    QPushButton* ButtonClearFlats = nullptr;
    QLabel* LabelFlats = nullptr;
    QLineEdit* EditKerma = nullptr; // µGy; empty: no DQE
    QComboBox* ComboBeam = nullptr; // RQA3 .. RQA9, or the user's q
    QLineEdit* EditQ = nullptr;     // 1/(mm² µGy)
    QComboBox* ComboDqeAxis = nullptr; // the NNPS cut the DQE uses: u or v
    QPushButton* ButtonMtfFromEdge = nullptr;
    QPushButton* ButtonMtfFile = nullptr;
    QLabel* LabelMtf = nullptr;
    QLabel* LabelRoi = nullptr;
    QPushButton* ButtonCalculate = nullptr;

    // ---- results ----
    QTabWidget* ResultPages = nullptr;
    QLabel* ImageNps2d = nullptr; // log-scale image with its colour bar in mm²
    QChartView* ChartCuts = nullptr;
    QChartView* ChartRadial = nullptr;
    QChartView* ChartDqe = nullptr;
    QLineSeries* SeriesCutX = nullptr;
    QLineSeries* SeriesCutY = nullptr;
    QLineSeries* SeriesRadial = nullptr;
    QLineSeries* SeriesDqe = nullptr;
    QTableWidget* TableResults = nullptr; // quantity, value
    QLabel* LabelParseval = nullptr;
    QLabel* LabelPixels = nullptr;
    QPushButton* ButtonCopyX = nullptr;
    QPushButton* ButtonCopyY = nullptr;
    QPushButton* ButtonCopyRadial = nullptr;
    QPushButton* ButtonCopyDqe = nullptr;
    QPushButton* ButtonCopySummary = nullptr;

    // The hand-off: the area's values (row by row), its place in the image, and the image's pixel
    // spacing (0 when it has none); then a calculation.
    void handOver(std::vector<double> values, tarven::noise::PixelRect area, double pixelSpacing, bool rescale = false);
    // An MTF for the DQE (frequency in c/mm, ascending), with where it came from; `alongU` picks the
    // NNPS cut across the edge.
    void setMtf(std::vector<double> frequency, std::vector<double> mtf, const QString& source,
                std::optional<bool> alongU = std::nullopt);

    const std::optional<tarven::noise::NpsRun>& result() const { return run_; }
    const std::optional<tarven::noise::DqeResult>& dqe() const { return dqe_; }

    // The presampled MTF of the EdgeMTF window, when it has one (set by the main window).
    std::function<bool(std::vector<double>& f, std::vector<double>& mtf, bool& vertical)> edgeMtfSource;

    void ButtonCalculateClick();
    void ButtonMtfFromEdgeClick();
    void ButtonMtfFileClick();
    void ButtonAddFlatClick();
    void ButtonClearFlatsClick();
    const std::optional<tarven::noise::ConversionFit>& conversionFit() const { return fit_; }
    void copyTable(tarven::noise::NpsTable table);
    void copyDqe();
    void copySummary();

private:
    void createControls();
    void connectHandlers();
    void showResult();
    std::optional<tarven::noise::Conversion> conversion(bool forDqe);

    std::vector<double> values_;
    tarven::noise::PixelRect area_{};
    std::vector<double> mtfFrequency_, mtf_;
    std::optional<tarven::noise::NpsRun> run_;
    std::optional<tarven::noise::DqeResult> dqe_;
    tarven::noise::NpsRunInfo info_;
    bool rescale_ = false; // the hand-off read the pixels rescaled ("Res.On")
    struct Flat {
        std::string path;
        double kerma;
        double mean; // over the area
    };
    std::vector<Flat> flats_;
    std::optional<tarven::noise::ConversionFit> fit_;
};
