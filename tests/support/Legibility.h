#pragma once

#include "app/look/AppStyle.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Whether what a widget draws can be read, from its pixels: contrast ratios
// as the accessibility guidelines reckon them.
namespace corvane::test {

// The application's style for one test: it draws the chosen segments and the check boxes' frames.
class ScopedAppStyle {
  public:
    ScopedAppStyle() : before_(QApplication::style()->name()) { AppStyle::install(); }
    ~ScopedAppStyle() { QApplication::setStyle(before_); }
    ScopedAppStyle(const ScopedAppStyle&) = delete;
    ScopedAppStyle& operator=(const ScopedAppStyle&) = delete;

  private:
    QString before_;
};

inline double relativeLuminance(const QColor& color) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The strongest contrast a pixel of `area` makes with `ground`: the core of the
// text or the stroke drawn there.
inline double inkContrast(const QImage& image, const QRect& area, const QColor& ground) {
    double best = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), ground));
    return best;
}

// A text as drawn, and the box it was drawn in.
struct DrawnText {
    QString text;
    QRect box;
};

// Every text whose core makes less than `minimum` with `ground` in `shot`.
inline std::vector<std::string> textFaults(const QImage& shot, const std::vector<DrawnText>& texts,
                                           const QColor& ground, double minimum, const QString& where) {
    std::vector<std::string> faults;
    for (const DrawnText& text : texts)
        if (const double ratio = inkContrast(shot, text.box, ground); ratio < minimum)
            faults.push_back(where.toStdString() + " \"" + text.text.toStdString() + "\" at " +
                             std::to_string(ratio) + ":1 on " + ground.name().toStdString());
    return faults;
}

inline std::string describe(const QString& where, const QAbstractButton& button) {
    return where.toStdString() + " \"" + button.text().toStdString() + "\"";
}

// A segmented control as drawn: one chosen segment that stands out from the
// others (filled with the accent while it can be used), and every segment's
// text readable on its own ground, at least 3:1.
inline std::vector<std::string> segmentFaults(SegmentedPicker& picker, const QString& where) {
    std::vector<std::string> faults;
    const QImage shot = picker.grab().toImage();
    const int chosen = picker.selected();
    if (chosen < 0)
        return {where.toStdString() + ": no segment chosen"};
    const auto groundOf = [&](const QAbstractButton* segment) {
        return shot.pixelColor(segment->x() + 4, segment->y() + segment->height() / 2);
    };
    const QColor chosenGround = groundOf(picker.segment(chosen));
    if (picker.segment(chosen)->isEnabled() &&
        colourDistance(chosenGround, Palette::accent.resolve(&picker)) > 30)
        faults.push_back(describe(where, *picker.segment(chosen)) +
                         ": chosen but not filled with the accent, " + chosenGround.name().toStdString());
    for (int i = 0; i < picker.count(); ++i) {
        const QPushButton* segment = picker.segment(i);
        const QColor ground = groundOf(segment);
        if (i != chosen && colourDistance(ground, chosenGround) < 150)
            faults.push_back(describe(where, *segment) + ": looks as the chosen one, " +
                             ground.name().toStdString() + " against " + chosenGround.name().toStdString());
        const QRect text = segment->geometry().adjusted(6, 4, -6, -4);
        if (const double ratio = inkContrast(shot, text, ground); ratio < 3)
            faults.push_back(describe(where, *segment) + ": text at " + std::to_string(ratio) + ":1");
    }
    return faults;
}

// Where a button draws its symbol: centred without a text, at its left beside one.
inline QRect symbolArea(const QAbstractButton& button) {
    const QSize size = button.iconSize();
    const int top = (button.height() - size.height()) / 2 - 1;
    if (button.text().isEmpty())
        return {QPoint((button.width() - size.width()) / 2 - 1, top), size + QSize(2, 2)};
    return {QPoint(1, top), size + QSize(3, 2)};
}

// The strongest stroke of a button's symbol against the ground beside the button, as drawn
// within `root`.
inline double symbolContrast(QWidget& root, const QAbstractButton& button) {
    const QImage shot = root.grab().toImage();
    const QPoint origin = button.mapTo(&root, QPoint(0, 0));
    const QColor ground = shot.pixelColor(origin + QPoint(-2, button.height() / 2));
    return inkContrast(shot, symbolArea(button).translated(origin), ground);
}

// Every disabled button's text or lone symbol and every check box's or radio button's frame
// under `root`, on their grounds: at least 3:1.
inline std::vector<std::string> disabledFaults(QWidget& root, const QString& where) {
    std::vector<std::string> faults;
    const QImage shot = root.grab().toImage();
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->isWindow())
            continue;
        const QPoint origin = button->mapTo(&root, QPoint(0, 0));
        const bool radio = qobject_cast<QRadioButton*>(button);
        if (radio || qobject_cast<QCheckBox*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect indicator = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
            const QColor ground =
                shot.pixelColor(origin + QPoint(indicator.right() + 2, indicator.center().y()));
            const QRect frame(origin + QPoint(indicator.left(), indicator.center().y()), QSize(2, 1));
            if (const double ratio = inkContrast(shot, frame, ground); ratio < 3)
                faults.push_back(describe(where, *button) + (radio ? ": radio button" : ": check box") +
                                 " frame at " + std::to_string(ratio) + ":1");
            if (button->isEnabled())
                continue;
            const QRect text(origin + QPoint(indicator.right() + 4, 2),
                             QSize(button->width() - indicator.right() - 4, button->height() - 4));
            if (const double ratio = inkContrast(shot, text, ground); ratio < 3)
                faults.push_back(describe(where, *button) + ": disabled text at " + std::to_string(ratio) +
                                 ":1");
            continue;
        }
        if (button->isEnabled())
            continue;
        if (button->text().isEmpty()) {
            if (button->icon().isNull())
                continue;
            const QColor ground = shot.pixelColor(origin + QPoint(1, 1));
            if (const double ratio = inkContrast(shot, symbolArea(*button).translated(origin), ground);
                ratio < 3)
                faults.push_back(where.toStdString() + " " + button->objectName().toStdString() +
                                 ": disabled symbol at " + std::to_string(ratio) + ":1 on " +
                                 ground.name().toStdString());
            continue;
        }
        const QColor ground = shot.pixelColor(origin + QPoint(4, button->height() / 2));
        const QRect text(origin + QPoint(6, 4), button->size() - QSize(12, 8));
        if (const double ratio = inkContrast(shot, text, ground); ratio < 3)
            faults.push_back(describe(where, *button) + ": disabled text at " + std::to_string(ratio) +
                             ":1 on " + ground.name().toStdString());
    }
    return faults;
}

} // namespace corvane::test
