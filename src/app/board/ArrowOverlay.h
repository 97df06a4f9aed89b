#pragma once

#include "chess/Square.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>

class QPainter;

namespace corvane {

class ArrowSpriteCache;

// One arrow between two squares over a board, as every board draws it: the
// outline of `arrowShape` filled in `color` at `opacity`, a thin white edge
// and a soft shadow one point below. Painted in board coordinates (origin at
// the board's top-left corner).
struct ArrowOverlay {
    chess::Square from = 0;
    chess::Square to = 0;
    QColor color;
    double opacity = 1;
    double boardSize = 0;
    bool flipped = false;

    // Renders the arrow afresh.
    void paint(QPainter& painter) const;
    // Reuses a picture of the same arrow drawn before at the same pixel size.
    // With `rough`, one drawn at another size is scaled instead of drawing
    // afresh; answers whether it was.
    bool paint(QPainter& painter, ArrowSpriteCache& cache, bool rough = false) const;
};

// Pictures of arrows already drawn, for a board that repaints the same marks.
class ArrowSpriteCache {
  public:
    struct Sprite {
        QImage image;
        // Board point of the picture's top-left corner.
        QPointF origin;
        // Side of the board it was drawn for, in board units.
        double boardSize = 0;
    };

    // The arrow drawn at `scale` pixels per board unit.
    const Sprite& sprite(const ArrowOverlay& arrow, qreal scale);
    // The same arrow drawn at another size, when there is one and none at this size.
    const Sprite* otherSize(const ArrowOverlay& arrow, qreal scale) const;
    void clear() { sprites_.clear(); }
    qsizetype size() const { return sprites_.size(); }

    struct Key {
        chess::Square from;
        chess::Square to;
        bool flipped;
        int sidePixels;
        QRgb color;
        int opacityMillis;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.from, k.to, k.flipped, k.sidePixels, k.color, k.opacityMillis);
        }
    };

  private:
    QHash<Key, Sprite> sprites_;
};

} // namespace corvane
