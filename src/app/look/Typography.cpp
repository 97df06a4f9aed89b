#include "app/look/Typography.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace corvane::Typography {

namespace {

enum class Design { standard, monospaced };

QFont make(int points, QFont::Weight weight, Design design) {
    QFont f = design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                           : QGuiApplication::font();
    f.setPointSize(points);
    f.setWeight(weight);
    return f;
}

} // namespace

#define CORVANE_FONT(name, points, weight, design)                                                           \
    const QFont& name() {                                                                                    \
        static const QFont font = make(points, weight, design);                                              \
        return font;                                                                                         \
    }

CORVANE_FONT(regular11, 11, QFont::Normal, Design::standard)
CORVANE_FONT(medium11, 11, QFont::Medium, Design::standard)
CORVANE_FONT(semibold11, 11, QFont::DemiBold, Design::standard)
CORVANE_FONT(semibold12, 12, QFont::DemiBold, Design::standard)
CORVANE_FONT(regular13, 13, QFont::Normal, Design::standard)
CORVANE_FONT(medium13, 13, QFont::Medium, Design::standard)
CORVANE_FONT(semibold15, 15, QFont::DemiBold, Design::standard)
CORVANE_FONT(regular16, 16, QFont::Normal, Design::standard)
CORVANE_FONT(semibold16, 16, QFont::DemiBold, Design::standard)
CORVANE_FONT(bold18, 18, QFont::Bold, Design::standard)
CORVANE_FONT(monoRegular12, 12, QFont::Normal, Design::monospaced)
CORVANE_FONT(monoSemibold12, 12, QFont::DemiBold, Design::monospaced)
CORVANE_FONT(monoRegular13, 13, QFont::Normal, Design::monospaced)
CORVANE_FONT(monoMedium13, 13, QFont::Medium, Design::monospaced)
CORVANE_FONT(monoSemibold13, 13, QFont::DemiBold, Design::monospaced)
CORVANE_FONT(monoBold16, 16, QFont::Bold, Design::monospaced)
CORVANE_FONT(monoBold20, 20, QFont::Bold, Design::monospaced)
CORVANE_FONT(monoBold24, 24, QFont::Bold, Design::monospaced)

#undef CORVANE_FONT

QFont semibold(double points) {
    QFont f = QGuiApplication::font();
    f.setPointSizeF(points);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont sized(double points, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    f.setPointSizeF(points);
    f.setWeight(weight);
    return f;
}

QFont panelTitle() {
    QFont f = sized(11, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return f;
}

} // namespace corvane::Typography
