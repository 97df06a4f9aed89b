#pragma once

#include "core/gamelibrary/LibraryGameDragPayload.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <optional>

class QPainter;

namespace corvane {

// Games dropped on a folder (its id) or on the library (no folder).
using DropGamesCallback = std::function<void(const LibraryGameDragPayload&, const std::optional<QUuid>&)>;
using DropGamesToTagCallback = std::function<void(const LibraryGameDragPayload&, const QUuid&)>;

// The look of a row while a drag hovers it: a fill of the accent colour and an
// outline of radius 4 inside its edge.
namespace DropHighlight {
inline constexpr double rowFillOpacity = 0.45;
inline constexpr double headerFillOpacity = 0.25;
void paint(QPainter& painter, const QRectF& rect, bool active, const QColor& accent,
           double fillOpacity = rowFillOpacity);
} // namespace DropHighlight

// A row that takes games for one id. The shared field names the row under the
// drag; leaving clears it only while it still names this row, so moving
// straight from one row to another ends on the new one whichever event comes
// first.
template <typename Callback> class IdDropModifier {
  public:
    IdDropModifier(QUuid id, std::optional<QUuid>* dropTarget, Callback onDrop)
        : id_(id), dropTarget_(dropTarget), onDrop_(std::move(onDrop)) {}

    // Without a callback the row is no target at all.
    bool acceptsDrops() const { return bool(onDrop_); }

    void setTargeted(bool targeted) {
        if (!acceptsDrops())
            return;
        if (targeted)
            *dropTarget_ = id_;
        else if (*dropTarget_ == id_)
            dropTarget_->reset();
    }

    // False when refused: no callback, or no id in the merged items.
    bool drop(const QList<LibraryGameDragPayload>& items) {
        if (!acceptsDrops())
            return false;
        dropTarget_->reset();
        const LibraryGameDragPayload merged = LibraryGameDragPayload::merged(items);
        if (merged.gameIDs.isEmpty() && merged.onlineIDs.isEmpty())
            return false;
        onDrop_(merged, id_);
        return true;
    }

  private:
    QUuid id_;
    std::optional<QUuid>* dropTarget_;
    Callback onDrop_;
};

using FolderDropModifier = IdDropModifier<DropGamesCallback>;
using TagDropModifier = IdDropModifier<DropGamesToTagCallback>;

// A row or header that takes games out of every folder.
class RootDropModifier {
  public:
    RootDropModifier(bool* isTargeted, DropGamesCallback onDropGames)
        : isTargeted_(isTargeted), onDropGames_(std::move(onDropGames)) {}

    // Without a callback or a flag to write it is no target.
    bool acceptsDrops() const { return isTargeted_ && onDropGames_; }
    void setTargeted(bool targeted);
    bool drop(const QList<LibraryGameDragPayload>& items);

  private:
    bool* isTargeted_;
    DropGamesCallback onDropGames_;
};

} // namespace corvane
