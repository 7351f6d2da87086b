#pragma once
// The "CT" window (AAPM TG-233): noise, NPS, TTF of inserts and d' over one
// or more CT slices. The main window's "CT" button hands over the loaded file
// and the ROI as the uniform region; more slices are added here. "Calculate"
// converts the parameter controls and calls the engines of ct/ (the same
// calls as tarven-cli ct-nps, ttf and dprime), then shows the slice with its
// ROIs and inserts, the NPS image, the radial NPS and TTF charts and the
// results table.
#include "ct/report.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QChartView;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tarven {
class ImageControl;
}

class CtQualityWindow : public QWidget {
    Q_OBJECT
public:
    explicit CtQualityWindow(QWidget* parent = nullptr);

    // ---- slices ----
    QListWidget* ListSlices = nullptr;
    QPushButton* ButtonAddSlices = nullptr;
    QPushButton* ButtonClearSlices = nullptr;
    // ---- noise ----
    QLineEdit* EditRegionX = nullptr; // the uniform region, image pixels
    QLineEdit* EditRegionY = nullptr;
    QLineEdit* EditRegionW = nullptr;
    QLineEdit* EditRegionH = nullptr;
    QLineEdit* EditRoiSize = nullptr;
    QRadioButton* RadioGrid = nullptr;
    QRadioButton* RadioRing = nullptr;
    QLineEdit* EditRoiCount = nullptr;
    QLineEdit* EditDetrend = nullptr;
    // ---- inserts: one "X Y R" (pixels) per line ----
    QPlainTextEdit* EditInserts = nullptr;
    // ---- task ----
    QLineEdit* EditTaskDiameter = nullptr; // mm; empty: no d'
    QLineEdit* EditTaskContrast = nullptr; // HU
    QLineEdit* EditDesignerPower = nullptr;
    QRadioButton* RadioNpw = nullptr;
    QRadioButton* RadioNpwe = nullptr;
    QLineEdit* EditViewingDistance = nullptr; // mm
    QPushButton* ButtonCalculate = nullptr;
    QPlainTextEdit* MemoWarnings = nullptr;
    // ---- results ----
    QTabWidget* ResultPages = nullptr;
    tarven::ImageControl* ImageSlice = nullptr; // the first slice, ROIs green, fitted inserts red
    tarven::ImageControl* ImageNps = nullptr;   // the 2D NPS, zero frequency in the middle
    QChartView* ChartRadialNps = nullptr;
    QLineSeries* SeriesRadialNps = nullptr;
    QChartView* ChartTtf = nullptr;
    QTableWidget* TableResults = nullptr; // quantity, value, unit
    QPushButton* ButtonCopyResults = nullptr;
    QPushButton* ButtonCopyNps = nullptr;
    QPushButton* ButtonCopyTtf = nullptr;

    // From the main window: its file and its ROI (left, top, width, height).
    void handOver(const QString& file, int left, int top, int width, int height);
    void setSlices(const QStringList& files);
    QStringList slices() const;

    void ButtonCalculateClick();
    void ButtonAddSlicesClick();

    // The last run (empty after a failed one).
    const tarven::ct::CtRun& run() const { return run_; }

private:
    void createControls();
    void connectHandlers();
    void showRun(const std::vector<tarven::ct::Slice>& slices);
    void drawSlice(const tarven::ct::Slice& slice);
    void drawNps();
    void copy(const std::string& text) const;

    tarven::ct::CtRun run_;
    std::vector<QLineSeries*> ttfSeries_;
};
