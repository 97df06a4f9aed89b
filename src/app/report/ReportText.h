#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <QPointF>

#include <vector>

class QPainter;
class QPaintDevice;

namespace corvane::ReportText {

// A line as drawn on a page: its baseline's start in points from the sheet's
// top left, its text and its font.
struct DrawnText {
    QPointF baseline;
    QString text;
    QFont font;
};

// While one lives, every line this thread draws through ReportText is noted
// in it, where the painter put it, its `deviceScale` taken out.
class DrawnTextCapture {
  public:
    explicit DrawnTextCapture(double deviceScale);
    ~DrawnTextCapture();
    DrawnTextCapture(const DrawnTextCapture&) = delete;
    DrawnTextCapture& operator=(const DrawnTextCapture&) = delete;

    std::vector<DrawnText> take() { return std::move(texts_); }

  private:
    friend double drawLine(QPainter&, const QPointF&, const QString&, const QFont&, const QColor&);
    double deviceScale_;
    DrawnTextCapture* outer_;
    std::vector<DrawnText> texts_;
};

// One face on every machine, so a page breaks its lines the same anywhere;
// DejaVu's digits already share one width.
inline constexpr auto family = "DejaVu Sans";
inline constexpr auto monoFamily = "DejaVu Sans Mono";

QFont font(double points, QFont::Weight weight = QFont::Normal, double tracking = 0);
QFont monoFont(double points, QFont::Weight weight = QFont::Normal);

// A 72-dpi device: a point is one unit, as on the pages.
QPaintDevice* referenceDevice();
QFontMetricsF metrics(const QFont& font);

double width(const QString& text, const QFont& font);
// One line's height.
double lineHeight(const QFont& font);

// The text cut with an ellipsis at its end to fit `maxWidth`.
QString elided(const QString& text, const QFont& font, double maxWidth);

// Draws one line with its top-left at `topLeft`; the width drawn.
double drawLine(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font,
                const QColor& color);
// Draws one line ending at `right`.
void drawLineRightAligned(QPainter& painter, double right, double top, const QString& text, const QFont& font,
                          const QColor& color);

// Height of the text wrapped at `width`, limited to `maxLines` (0: no limit).
double wrappedHeight(const QString& text, const QFont& font, double width, int maxLines = 0);
// Draws the text wrapped at `width` from `topLeft`, at most `maxLines` lines
// (0: no limit) and never below `maxBottom`; the last line shown ends with an
// ellipsis when text is left over. The height used.
double drawWrapped(QPainter& painter, const QPointF& topLeft, double width, const QString& text,
                   const QFont& font, const QColor& color, int maxLines = 0, double maxBottom = 1e9);

// "%.1f%%"-style formatting of one double, with a point as decimal mark.
QString formatted(const char* format, double value);

} // namespace corvane::ReportText
