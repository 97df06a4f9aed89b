/*
 * Paints the highlight of a row under a drag and carries out drops on the target that stands for
 * no folder. There, a hovering drag sets the shared flag, and a drop clears it, merges the
 * payloads and hands them to the callback without a folder id.
 */
#include "app/browser/frame/DropTargets.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

void DropHighlight::paint(QPainter& painter, const QRectF& rect, bool active, const QColor& accent,
                          double fillOpacity) {
    if (!active)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(float(fillOpacity));
    painter.fillRect(rect, fill);
    // Stroked inside the edge: the path runs half a line width in.
    constexpr double lineWidth = 1.5;
    QPainterPath outline;
    outline.addRoundedRect(rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), 4, 4);
    painter.setPen(QPen(accent, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

void RootDropModifier::setTargeted(bool targeted) {
    if (acceptsDrops())
        *isTargeted_ = targeted;
}

bool RootDropModifier::drop(const QList<LibraryGameDragPayload>& items) {
    if (!acceptsDrops())
        return false;
    *isTargeted_ = false;
    // The flag is already cleared at this point, so a drop refused for want of ids still ends the
    // highlight.
    const LibraryGameDragPayload merged = LibraryGameDragPayload::merged(items);
    if (merged.gameIDs.isEmpty() && merged.onlineIDs.isEmpty())
        return false;
    onDropGames_(merged, std::nullopt);
    return true;
}

} // namespace corvane
