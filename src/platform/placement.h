#pragma once
// Where an analysis window opens: beside the main window and inside the
// available screen area, so that it neither hides the main window's command
// buttons nor reaches off the screen.
#include <QRect>
#include <QSize>

class QWidget;

namespace tarven {

// The top-left corner of a window frame of the given size: right of the
// anchor's frame when it fits there, else left of it; when it fits on
// neither side, at the left or right edge of the available area, whichever
// keeps clear of `keepClear` (the anchor's command buttons), else the one
// that covers less of it (the right edge, nearer to beside, on a tie).
// Always inside the available area where the frame fits in it (its top-left
// corner inside the area otherwise).
QPoint placeBeside(const QRect& anchorFrame, const QSize& frameSize, const QRect& available, const QRect& keepClear);

// Shows the window; the first time, placed beside the anchor on the
// anchor's screen, keeping clear of the anchor's region `keepClear` (in the
// anchor's coordinates). Later showings keep where the user put it.
void showBeside(QWidget* window, QWidget* anchor, const QRect& keepClear);

} // namespace tarven
