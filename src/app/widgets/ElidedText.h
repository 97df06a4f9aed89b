#pragma once

#include "app/look/AdaptiveColor.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// At most `maxLines` lines of `text` wrapped at words in `width`, the last
// one cut with "…"; lines joined with "\n".
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// Plain text on at most `maxLines` lines, cut at the end, in one colour.
// Outside text (names, comments) goes through it as it is, never as markup.
class ElidedText : public QWidget {
    Q_OBJECT
  public:
    ElidedText(int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(AdaptiveColor color, double opacity = 1.0);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int maxLines_;
    QString text_;
    std::optional<AdaptiveColor> color_;
    double opacity_ = 1.0;
};

} // namespace corvane
