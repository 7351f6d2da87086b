/*
 * Builds and runs the MTF window: a page with a pixel-value grid and its statistics, an LSF chart
 * page, an MTF chart page and setting fields beside the pages. TForm2 keeps the CellTable behind
 * StringGrid1Model and sends its handlers through tarven::guarded or connectGuarded. GridView
 * ignores presses on the heading row and column and reports press, move and release, which TForm2
 * turns into gridSel, the rectangle that the copy and statistics buttons read. Focus changes are
 * followed to spot the user activating the window: each activation finds the table's peak, then
 * waits for the mouse buttons to be released, asks for the field of view and derives the pixel
 * size. The constructor creates the controls before it connects handlers to them.
 */
#include "mtf/form2.h"

#include "app/form1.h"
#include "app/startup.h"
#include "mtf/celltablemodel.h"
#include "mtf/chartfit.h"
#include "platform/widgets.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/memo.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

using tarven::generalText;
using tarven::intText;
using tarven::toFloat;
using tarven::toInt;
using namespace tarven::mtf;

// ---------------------------------------------------------------- grid view

namespace tarven::mtf {

// Gives the bounding box of all selection ranges, of the current cell when nothing is selected, or
// a default GridRect when there is no current cell either. For example, the ranges (1,1)-(3,2) and
// (2,4)-(5,4) give left 1, top 1, right 5, bottom 4.
GridRect GridView::selectionRect() const
{
    const QItemSelection sel = selectionModel() ? selectionModel()->selection() : QItemSelection();
    if (sel.isEmpty()) {
        const QModelIndex cur = currentIndex();
        if (!cur.isValid())
            return {};
        return {cur.column(), cur.row(), cur.column(), cur.row()};
    }
    GridRect r{sel.first().left(), sel.first().top(), sel.first().right(), sel.first().bottom()};
    for (const QItemSelectionRange& range : sel) {
        r.left = std::min(r.left, range.left());
        r.top = std::min(r.top, range.top());
        r.right = std::max(r.right, range.right());
        r.bottom = std::max(r.bottom, range.bottom());
    }
    return r;
}

void GridView::mousePressEvent(QMouseEvent* e)
{
    // Row 0 and column 0 are the fixed heading cells: a press on one (or
    // beside the cells) leaves the selection where it was, and the drag that
    // follows selects nothing, so the headings' image coordinates never get
    // into a selection's copy or statistics. The press is still reported.
    const QModelIndex at = indexAt(e->position().toPoint());
    // fixedPress_ lasts until the release, so moves during that drag are also kept from
    // QTableView.
    fixedPress_ = !at.isValid() || at.row() == 0 || at.column() == 0;
    if (!fixedPress_)
        QTableView::mousePressEvent(e);
    emit mousePressed();
}

void GridView::mouseMoveEvent(QMouseEvent* e)
{
    // A move without the left button held, such as a hover, still reaches QTableView even after a
    // press on a heading.
    if (!fixedPress_ || !(e->buttons() & Qt::LeftButton))
        QTableView::mouseMoveEvent(e);
    emit mouseMoved();
}

void GridView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!fixedPress_)
        QTableView::mouseReleaseEvent(e);
    // Cleared on every release, so the next press decides afresh.
    fixedPress_ = false;
    emit mouseReleased();
}

} // namespace tarven::mtf

// ---------------------------------------------------------------- layout

namespace {

using tarven::ui::captioned;
using tarven::ui::edit;
using tarven::ui::label;
using tarven::ui::make;

// Built like tarven::lineChartView, except that the axis titles are set by alignment through
// setAxisTitles and the view gets a fixed place on its page.
QChartView* chartView(QWidget* parent, const char* name, const QString& title, QLineSeries*& series,
                      const char* seriesName, const QString& bottomTitle, const QString& leftTitle)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    series = new QLineSeries(chart);
    series->setObjectName(QString::fromLatin1(seriesName));
    series->setName(title);
    tarven::setUpLineChart(chart, series);
    tarven::setAxisTitles(chart, bottomTitle, leftTitle);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(2, 2, 526, 330);
    view->setRubberBand(QChartView::RectangleRubberBand);
    return view;
}

} // namespace

// connectHandlers needs the widgets that createControls makes, and FormCreate then fills Editdx
// from the main window.
TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("MTF"));
    resize(720, 560);
    createControls();
    connectHandlers();
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::createControls()
{
    PageControl1 = make<QTabWidget>(this, "PageControl1", 0, 0, 540, 534);

    // "PixelValue": the table, its statistics and the clipboard buttons.
    PixelValue = new QWidget;
    PixelValue->setObjectName(QStringLiteral("PixelValue"));
    PageControl1->addTab(PixelValue, QStringLiteral("PixelValue"));
    StringGrid1 = make<GridView>(PixelValue, "StringGrid1", 2, 2, 526, 400);
    // The model is a child of the grid view.
    StringGrid1Model = new CellTableModel(StringGrid1);
    StringGrid1Model->setObjectName(QStringLiteral("StringGrid1Model"));
    StringGrid1->setModel(StringGrid1Model);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setMinimumSectionSize(10);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(40);
    StringGrid1->verticalHeader()->setMinimumSectionSize(10);
    StringGrid1->verticalHeader()->setDefaultSectionSize(14);
    // A single contiguous rectangle matches the one rectangle that gridSel holds.
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid is display only: its contents change through editTable and setCell.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setWordWrap(false);
    {
        QFont f = StringGrid1->font();
        f.setPixelSize(10);
        StringGrid1->setFont(f);
    }

    label(PixelValue, 4, 412, QStringLiteral("Mean"));
    EditAve = edit(PixelValue, "EditAve", 34, 408, 90, QStringLiteral("Ave"));
    label(PixelValue, 132, 412, QStringLiteral("SD"));
    EditSD = edit(PixelValue, "EditSD", 150, 408, 90, QStringLiteral("SD"));
    label(PixelValue, 248, 412, QStringLiteral("Max"));
    EditMax = edit(PixelValue, "EditMax", 274, 408, 90, QStringLiteral("Max"));
    label(PixelValue, 372, 412, QStringLiteral("Min"));
    EditMin = edit(PixelValue, "EditMin", 396, 408, 90, QStringLiteral("Min"));

    PanelClipBoard = make<QGroupBox>(PixelValue, "PanelClipBoard", 4, 434, 300, 56);
    PanelClipBoard->setTitle(QStringLiteral(" ToClipBoard"));
    ButtonAll = captioned<QPushButton>(PanelClipBoard, "ButtonAll", 8, 22, 56, 26, QStringLiteral("All"));
    CheckBoxSwapRC = make<QCheckBox>(PanelClipBoard, "CheckBoxSwapRC", 68, 26, 20, 20);
    ButtonSelected = captioned<QPushButton>(PanelClipBoard, "ButtonSelected", 92, 22, 66, 26, QStringLiteral("Slctd"));
    Button1 = captioned<QPushButton>(PanelClipBoard, "Button1", 162, 22, 72, 26, QStringLiteral("LnSlctd"));
    ButtonHist = captioned<QPushButton>(PixelValue, "ButtonHist", 312, 456, 64, 26, QStringLiteral("Histg"));
    Memo1 = make<QPlainTextEdit>(PixelValue, "Memo1", 384, 436, 144, 54);
    Memo1->setPlainText(QStringLiteral("Memo1"));

    // "LSF" and "MTF": a chart each, with the point-count and grid settings on it.
    TabSheetLSF = new QWidget;
    TabSheetLSF->setObjectName(QStringLiteral("TabSheetLSF"));
    PageControl1->addTab(TabSheetLSF, QStringLiteral("LSF"));
    PaintBoxLSF = make<QWidget>(TabSheetLSF, "PaintBoxLSF", 2, 2, 526, 330);
    Chart1 = chartView(TabSheetLSF, "Chart1", QStringLiteral("LSF"), Series1, "Series1", QStringLiteral("position (mm)"),
                       QStringLiteral("LSF (pixel value)"));
    label(Chart1, 300, 8, QStringLiteral("Data#"));
    EditLSFgnd = edit(Chart1, "EditLSFgnd", 336, 4, 56, QStringLiteral("LSFgnd"));
    EditLSFgnd->setToolTip(QStringLiteral("表示データ点数"));
    label(Chart1, 398, 8, QStringLiteral("PixelSize"));
    EditLSFgdx = edit(Chart1, "EditLSFgdx", 456, 4, 56, QStringLiteral("LSFgdx"));
    EditLSFgdx->setToolTip(QStringLiteral("表示グリッド間隔"));
    MemoLSF = make<QPlainTextEdit>(TabSheetLSF, "MemoLSF", 2, 336, 430, 166);
    MemoLSF->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLSF->setTabChangesFocus(false);
    MemoLSF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ButtonMemoLSF = captioned<QPushButton>(TabSheetLSF, "ButtonMemoLSF", 440, 336, 84, 26, QStringLiteral("ToMemo"));

    TabSheetMTF = new QWidget;
    TabSheetMTF->setObjectName(QStringLiteral("TabSheetMTF"));
    PageControl1->addTab(TabSheetMTF, QStringLiteral("MTF"));
    PaintBoxMTF = make<QWidget>(TabSheetMTF, "PaintBoxMTF", 2, 2, 526, 330);
    Chart2 = chartView(TabSheetMTF, "Chart2", QStringLiteral("MTF"), Series2, "Series2",
                       QStringLiteral("spatial frequency (c/mm)"), QStringLiteral("MTF"));
    label(Chart2, 300, 8, QStringLiteral("Data#"));
    EditMTFgnd = edit(Chart2, "EditMTFgnd", 336, 4, 56, QStringLiteral("MTFgnd"));
    EditMTFgnd->setToolTip(QStringLiteral("表示データ点数"));
    label(Chart2, 398, 8, QStringLiteral("PixelSize"));
    EditMTFgdx = edit(Chart2, "EditMTFgdx", 456, 4, 56, QStringLiteral("MTFgdx"));
    EditMTFgdx->setToolTip(QStringLiteral("表示グリッド間隔"));
    MemoMTF = make<QPlainTextEdit>(TabSheetMTF, "MemoMTF", 2, 336, 430, 166);
    MemoMTF->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMTF->setTabChangesFocus(false);
    MemoMTF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMTF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The listings and the summary are TAB-separated tables: shown in columns.
    tarven::alignMemoColumns(MemoLSF);
    tarven::alignMemoColumns(MemoMTF);
    ButtonToMemoMTF = captioned<QPushButton>(TabSheetMTF, "ButtonToMemoMTF", 440, 336, 84, 26, QStringLiteral("ToMemo"));
    EditMTF = edit(TabSheetMTF, "EditMTF", 440, 370, 84, QStringLiteral("0"));
    // Handlers are connected only later, so tab changes during construction do not run
    // PageControl1Change.
    PageControl1->setCurrentWidget(PixelValue);

    // Beside the tabs: work fields, settings and the computation.
    EditWork1 = edit(this, "EditWork1", 548, 24, 70, QStringLiteral("Work1"));
    EditWork2 = edit(this, "EditWork2", 624, 24, 70, QStringLiteral("Work2"));
    EditWork3 = edit(this, "EditWork3", 548, 48, 70, QStringLiteral("Work3"));
    EditWork4 = edit(this, "EditWork4", 548, 72, 146, QStringLiteral("Work4"));
    label(this, 548, 104, QStringLiteral("X-Matix"));
    EditXMtrx = edit(this, "EditXMtrx", 620, 100, 74, QStringLiteral("XMtrix"));
    label(this, 548, 128, QStringLiteral("mmFOV"));
    EditFOV = edit(this, "EditFOV", 620, 124, 74, QStringLiteral("FOV"));
    label(this, 548, 152, QStringLiteral("PixelSize"));
    Editdx = edit(this, "Editdx", 620, 148, 74, QString());
    label(this, 548, 176, QStringLiteral("Disp#"));
    Editdnd = edit(this, "Editdnd", 620, 172, 74, QString());
    ButtonDrawG = captioned<QPushButton>(this, "ButtonDrawG", 548, 198, 70, 26, QStringLiteral("DrawG"));
    ButtonDrawD = captioned<QPushButton>(this, "ButtonDrawD", 624, 198, 70, 26, QStringLiteral("DrawD"));
    RadioGroup1 = make<QGroupBox>(this, "RadioGroup1", 548, 230, 146, 62);
    RadioGroup1->setTitle(QStringLiteral("Direction"));
    // The first direction is checked before toggled is connected, so the check computes nothing.
    captioned<QRadioButton>(RadioGroup1, "RadioGroup1Item0", 8, 18, 120, 20, QStringLiteral("Pnt_X"))->setChecked(true);
    captioned<QRadioButton>(RadioGroup1, "RadioGroup1Item1", 8, 38, 120, 20, QStringLiteral("Pnt_Y "));
    label(this, 548, 302, QStringLiteral("Line#"));
    EditYL = edit(this, "EditYL", 596, 298, 56, QStringLiteral("1"));
    UpDown1 = make<QSpinBox>(this, "UpDown1", 654, 296, 40, 24);
    // The line number runs from 1 to 100 and stops at the ends rather than wrapping.
    UpDown1->setRange(1, 100);
    UpDown1->setWrapping(false);
    UpDown1->setValue(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    label(this, 548, 328, QStringLiteral("Base"));
    EditGeta = edit(this, "EditGeta", 596, 324, 56, QStringLiteral("1"));
    ButtonCalMTF = captioned<QPushButton>(this, "ButtonCalMTF", 548, 354, 146, 30, QStringLiteral("CalMTF"));
    ButtonForm1 = captioned<QPushButton>(this, "ButtonForm1", 548, 500, 146, 28, QStringLiteral("ToForm1"));

    StatusBar1 = make<QStatusBar>(this, "StatusBar1", 0, 536, 720, 24);
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 shows the selection corner during a drag, and panel 1 shows the corner that the last
    // selection copy used.
    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        StatusPanel[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(StatusPanel[i]);
    }
}

void TForm2::connectHandlers()
{
    using tarven::connectGuarded;
    connect(StringGrid1, &GridView::mousePressed, this, [this] { tarven::guarded(this, [this] { StringGrid1MouseDown(); }); });
    connect(StringGrid1, &GridView::mouseMoved, this, [this] { tarven::guarded(this, [this] { StringGrid1MouseMove(); }); });
    connect(StringGrid1, &GridView::mouseReleased, this, [this] { tarven::guarded(this, [this] { StringGrid1MouseUp(); }); });
    // Receives every change of focus window in the application, not only this window's, which
    // trackFocusWindow needs in order to know where the focus came from.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TForm2::trackFocusWindow);
    tarven::addErrorListener(this, [this] { gridDragging = 0; }); // an error ends a selection drag
    connectGuarded(ButtonAll, &QPushButton::clicked, this, [this] { ButtonAllClick(); });
    connectGuarded(ButtonSelected, &QPushButton::clicked, this, [this] { ButtonSelectedClick(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(ButtonHist, &QPushButton::clicked, this, [this] { ButtonHistClick(); });
    connectGuarded(ButtonForm1, &QPushButton::clicked, this, [this] { ButtonForm1Click(); });
    connectGuarded(ButtonCalMTF, &QPushButton::clicked, this, [this] { ButtonCalMTFClick(); });
    connectGuarded(ButtonDrawD, &QPushButton::clicked, this, [this] { ButtonDrawDClick(); });
    connectGuarded(ButtonDrawG, &QPushButton::clicked, this, [this] { ButtonDrawGClick(); });
    connectGuarded(ButtonMemoLSF, &QPushButton::clicked, this, [this] { ButtonMemoLSFClick(); });
    connectGuarded(ButtonToMemoMTF, &QPushButton::clicked, this, [this] { ButtonToMemoMTFClick(); });
    connectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // Programmatic position changes block the spin box's signals, so this
    // runs for the user's clicks (and a test's stepUp) only.
    connectGuarded(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
    connectGuarded(EditYL, &QLineEdit::textChanged, this, [this] { EditYLChange(); });
    // A choice in the group toggles two buttons; only the one turned on computes.
    for (QRadioButton* b : RadioGroup1->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // While quietSettings_ is set, a toggle computes nothing.
            if (on && !quietSettings_)
                tarven::guarded(this, [this] { RadioGroup1Click(); });
        });
}

// ---------------------------------------------------------------- table access

const CellTable& TForm2::table() const { return StringGrid1Model->table(); }

void TForm2::editTable(const std::function<void(CellTable&)>& change) { StringGrid1Model->edit(change); }

void TForm2::setCell(int c, int r, const QString& text) { StringGrid1Model->setCell(c, r, text); }

// Converts the table's UTF-8 bytes for cell (c, r) into a QString.
QString TForm2::cell(int c, int r) const
{
    const auto t = table().cell(c, r);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// ---------------------------------------------------------------- creation and activation

void TForm2::FormCreate()
{
    const TForm1* f1 = tarven::windows().form1;
    // Without a main window, 0 is shown.
    Editdx->setText(generalText(f1 ? f1->pixelSpacing : 0.0));
}

void TForm2::trackFocusWindow(QWindow* focus)
{
    // An activation by the user is the focus coming to this window from
    // another window of the program. Coming back from a dialog of this window
    // (the field-of-view prompt, an error's message box) is not one, or the
    // prompt would call itself up again without end; nor is a focus that went
    // to no window (another program, or the moment between a dialog closing
    // and the window manager focusing this window) and came back. Deciding
    // on the sequence of focus windows alone does not depend on whether a
    // window manager reports the activation before or after the focus change.
    if (!focus)
        return;
    // own is true for this window and for any dialog whose chain of transient parents reaches it.
    QWindow* mine = windowHandle();
    bool own = focus == mine;
    for (QWindow* w = focus->transientParent(); w && !own; w = w->transientParent())
        own = w == mine;
    // Main window to this window counts as an activation; this window's message box back to this
    // window does not, because focusWasOwn_ was true.
    const bool activated = focus == mine && !focusWasOwn_;
    focusWasOwn_ = own;
    // activating_ keeps an activation from starting again while the prompt is open.
    if (!activated || activating_)
        return;
    if (!activationPeak())
        return; // a cell that does not convert ends the activation, as the search's error does
    // The prompt is modal: opened while the activating click is still held,
    // it would swallow the click's release and the click would be lost. It
    // opens once the buttons are up, after the click has acted.
    if (!promptPending_) {
        // promptPending_ keeps a second activation, arriving before the timer fires, from queuing
        // another prompt.
        promptPending_ = true;
        QTimer::singleShot(0, this, &TForm2::promptWhenButtonsReleased);
    }
}

void TForm2::promptWhenButtonsReleased()
{
    // (A release the program never saw must not hold the prompt back for
    // ever: after five seconds it comes anyway.)
    if (QGuiApplication::mouseButtons() != Qt::NoButton && ++promptWaits_ < 250) {
        // Up to 250 tries of 20 ms each make the five seconds.
        QTimer::singleShot(20, this, &TForm2::promptWhenButtonsReleased);
        return;
    }
    // Both counters are reset so the next activation starts fresh.
    promptWaits_ = 0;
    promptPending_ = false;
    // The window may have been hidden during the wait, or FormActivate's prompt may already be
    // open.
    if (!isVisible() || activating_)
        return;
    activating_ = true;
    tarven::guarded(this, [this] {
        // If the FOV or matrix field does not convert, the lambda stops before Editdx changes.
        EditFOV->setText(tarven::inputBox(this, QString(), QStringLiteral("FOV(mm)"), EditFOV->text()));
        const double fov = toFloat(EditFOV);
        const std::int32_t matrix = toInt(EditXMtrx);
        const TForm1* f1 = tarven::windows().form1;
        double spacing = f1 ? f1->pixelSpacing : 0.0;
        // A DICOM file without any pixel spacing: the field of view answered
        // here is what gives the pixel size.
        if (f1 && f1->loadedDicom && f1->EditPixelSpacing->text().isEmpty() && fov > 0 && matrix > 0)
            spacing = fov / matrix;
        Editdx->setText(generalText(spacing));
    });
    // guarded returns even when the lambda fails, as activationPeak relies on, so the flag is
    // always cleared.
    activating_ = false;
}

void TForm2::FormActivate()
{
    // Unlike trackFocusWindow, this prompts at once rather than waiting for the buttons to be
    // released, and it shares the same activating_ guard.
    if (activating_ || !activationPeak())
        return;
    promptWhenButtonsReleased();
}

bool TForm2::activationPeak()
{
    bool found = false;
    tarven::guarded(this, [this, &found] {
        // found and the peak fields are set only after findPeak returns, so a failure leaves
        // peakCol and peakRow as they were and returns false.
        const CellPos peak = findPeak(table());
        peakCol = peak.col;
        peakRow = peak.row;
        found = true;
    });
    return found;
}

// ---------------------------------------------------------------- selection

void TForm2::StringGrid1MouseDown()
{
    // left and top stay as they were at the press, and move and release update only right and
    // bottom. A press on a heading records the old selection, and the drag still starts.
    gridSel = StringGrid1->selectionRect();
    gridDragging = 1;
}

void TForm2::StringGrid1MouseMove()
{
    // After an error listener zeroes gridDragging, moves stop updating until the next press.
    if (gridDragging <= 0)
        return;
    const GridRect s = StringGrid1->selectionRect();
    gridSel.right = s.right;
    gridSel.bottom = s.bottom;
    StatusPanel[0]->setText(intText(gridSel.right) + QStringLiteral("  ") + intText(gridSel.bottom));
}

void TForm2::StringGrid1MouseUp()
{
    // The release updates the corner even when no press was seen.
    const GridRect s = StringGrid1->selectionRect();
    gridSel.right = s.right;
    gridSel.bottom = s.bottom;
    StatusPanel[0]->setText(intText(gridSel.right) + QStringLiteral("  ") + intText(gridSel.bottom));
    gridDragging = 0;
}

void TForm2::selectGrid(const GridRect& r)
{
    auto* m = StringGrid1Model;
    // index takes (row, column), so the top-left is (top, left). A rectangle outside the model,
    // such as the default GridRect, clears the selection instead.
    const QModelIndex tl = m->index(r.top, r.left);
    const QModelIndex br = m->index(r.bottom, r.right);
    if (tl.isValid() && br.isValid())
        StringGrid1->selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    else
        StringGrid1->selectionModel()->clearSelection();
}

void TForm2::selectAllData()
{
    // Row 0 and column 0 are headings, so the data starts at 1: a 65 by 65 table gives {1, 1, 64,
    // 64}.
    gridSel = {1, 1, table().columns() - 1, table().rows() - 1};
    selectGrid(gridSel);
}

// ---------------------------------------------------------------- clipboard and statistics

void TForm2::ButtonAllClick()
{
    selectAllData();
    // The check box chooses whether rows and columns are swapped in the copied text.
    tarven::setClipboardText(QString::fromStdString(allText(table(), CheckBoxSwapRC->isChecked())));
    // The statistics cover the same data area that was just selected and copied.
    AreaStats(1, table().columns() - 1, 1, table().rows() - 1);
}

void TForm2::ButtonSelectedClick()
{
    // Shows the corner used by this copy, which may differ from panel 0 after a drag.
    StatusPanel[1]->setText(intText(gridSel.right) + QStringLiteral("  ") + intText(gridSel.bottom));
    tarven::setClipboardText(QString::fromStdString(rectText(table(), gridSel)));
    AreaStats(gridSel.left, gridSel.right, gridSel.top, gridSel.bottom);
}

void TForm2::AreaStats(std::int32_t firstCol, std::int32_t lastCol, std::int32_t firstRow, std::int32_t lastRow)
{
    // Reorders the arguments, first and last column then first and last row, into the rectangle
    // order left, top, right, bottom.
    const AreaStatistics s = areaStats(table(), {firstCol, firstRow, lastCol, lastRow});
    EditAve->setText(generalText(s.mean));
    EditSD->setText(generalText(s.sd));
    EditMax->setText(generalText(s.max));
    EditMin->setText(generalText(s.min));
    // Work1 gets the peak's row and Work2 its column; the peak is also kept as the window's
    // current peak.
    EditWork1->setText(intText(s.peak.row));
    EditWork2->setText(intText(s.peak.col));
    peakCol = s.peak.col;
    peakRow = s.peak.row;
}

void TForm2::ButtonHistClick()
{
    selectAllData();
    // The selection is already set to all data, and an empty answer copies nothing; an answer that
    // is not a number raises the conversion error.
    const QString answer = tarven::inputBox(this, QStringLiteral("Inpt GrayScale"), QStringLiteral("bit"), QStringLiteral("10"));
    if (answer.isEmpty())
        return;
    const double bits = toFloat(answer);
    tarven::setClipboardText(QString::fromStdString(histogramText(table(), bits)));
}

void TForm2::Button1Click()
{
    StatusPanel[1]->setText(intText(gridSel.right) + QStringLiteral("  ") + intText(gridSel.bottom));
    // Copies the text that columnText makes of the selection rectangle, with no statistics.
    tarven::setClipboardText(QString::fromStdString(columnText(table(), gridSel)));
}

void TForm2::ButtonForm1Click()
{
    // Without a main window the click does nothing.
    if (TForm1* f1 = tarven::windows().form1) {
        f1->show();
        f1->raise();
        f1->activateWindow();
    }
}
