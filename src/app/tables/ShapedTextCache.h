#pragma once

#include <QCache>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace corvane {

// Short single-line texts shaped once and drawn from their shape on each
// paint. Shaping is most of what a painted table row costs, and the same
// names, results and dates come back as the user scrolls. A text is drawn
// exactly where and as QPainter::drawText(rect, flags, text) would draw it.
class ShapedTextCache {
  public:
    explicit ShapedTextCache(int capacity = 3000);

    // The text's advance in the painter's current font.
    qreal width(QPainter& painter, const QString& text);
    // Draws like painter.drawText(rect, flags, text) for one line of text.
    void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text);
    // The text cut with an ellipsis to `width` in `font`, as QFontMetrics::elidedText cuts it.
    QString elided(const QString& text, const QFont& font, int width);

  private:
    struct Key {
        QString text;
        QFont font;
        // Shaped: the direction and the resolution; elided: the width.
        int extra = 0;
        bool operator==(const Key& other) const {
            return extra == other.extra && text == other.text && font == other.font;
        }
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.font, key.extra);
        }
    };
    struct Shaped {
        QTextLayout layout;
        qreal width = 0;
        qreal height = 0;
    };

    // Nothing when the text needs drawText's own handling (several lines, length variants).
    Shaped* shaped(QPainter& painter, const QString& text);

    QCache<Key, Shaped> shaped_;
    QCache<Key, QString> elided_;
};

} // namespace corvane
