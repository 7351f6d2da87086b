/*
 * Works out where a secondary window's frame goes beside an anchor window, and shows the window
 * there the first time. placeBeside is pure geometry. It fixes the vertical position inside the
 * available area, then tries right of the anchor, then left of it, then whichever area edge
 * overlaps keepClear less. showBeside derives the frame size from the anchor's frame thickness,
 * maps keepClear to global coordinates and passes both to placeBeside.
 */
#include "platform/placement.h"

#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace tarven {

namespace {
// Length of the shared part of the ranges [a0, a1) and [b0, b1); 0 when they do not meet.
int overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }
} // namespace

QPoint placeBeside(const QRect& anchorFrame, const QSize& frameSize, const QRect& available, const QRect& keepClear)
{
    const int w = frameSize.width(), h = frameSize.height();
    // Vertically: level with the anchor, moved up as far as needed to end
    // inside the area, never above its top.
    const int y = std::max(available.top(), std::min(anchorFrame.top(), available.top() + available.height() - h));
    const int rightOf = anchorFrame.left() + anchorFrame.width();
    if (rightOf + w <= available.left() + available.width())
        return {rightOf, y};
    if (anchorFrame.left() - w >= available.left())
        return {anchorFrame.left() - w, y};
    const int leftEdge = available.left();
    const int rightEdge = std::max(available.left(), available.left() + available.width() - w);
    const int coverLeft = overlap(leftEdge, leftEdge + w, keepClear.left(), keepClear.left() + keepClear.width());
    const int coverRight = overlap(rightEdge, rightEdge + w, keepClear.left(), keepClear.left() + keepClear.width());
    // The strict comparison sends a tie to the right edge, e.g. 0 coverage at both edges.
    return {coverLeft < coverRight ? leftEdge : rightEdge, y};
}

void showBeside(QWidget* window, QWidget* anchor, const QRect& keepClear)
{
    const char* placed = "tarvenPlacedBeside";
    // The flag is set before moving, so every later call only shows the window. A null anchor
    // places nothing and leaves the flag unset.
    if (!window->property(placed).toBool() && anchor) {
        window->setProperty(placed, true);
        const QScreen* screen = anchor->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // The window manager's frame: as thick as the anchor's.
        const QRect af = anchor->frameGeometry(), ag = anchor->geometry();
        const QSize frame = window->size() + QSize(af.width() - ag.width(), af.height() - ag.height());
        const QRect clear(anchor->mapToGlobal(keepClear.topLeft()), keepClear.size());
        window->move(placeBeside(af, frame, available, clear));
    }
    window->show();
}

} // namespace tarven
