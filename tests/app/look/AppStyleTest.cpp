/*
 * Checks the application's style by what it paints. The first test draws the same scroll bar
 * option with AppStyle and with plain Fusion and requires the two images to be equal, pixel for
 * pixel. The second shows real check boxes and radio buttons in both colour schemes and reports
 * the faults that the legibility helper finds. One compares against a reference, the other against
 * a legibility rule, so a change to the style may break either one alone.
 */
#include "app/look/AppStyle.h"
#include "app/look/Appearance.h"
#include "support/Legibility.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

// initStyleOption is protected in QScrollBar; this subclass opens it so that the test can draw
// from the bar's real state.
class ProbedScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider option() const {
        QStyleOptionSlider made;
        initStyleOption(&made);
        // As the bar's own paint asks.
        made.subControls = QStyle::SC_All;
        return made;
    }
};

// Paints one option into an image of its own. The image is sized in device pixels, so a 15 by 400
// bar at ratio 2 gives 30 by 800.
QImage drawn(const QStyle& style, const QStyleOptionSlider& option, const QWidget& widget, qreal ratio) {
    QImage image(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that the style goes on drawing in points whatever the
    // ratio.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels. Without this fill, two equal drawings could differ
    // wherever the style paints nothing.
    image.fill(option.palette.window().color());
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &widget);
    return image;
}

// The groove comes from a kept picture; the bar must look exactly as
// Fusion draws it, whatever its place, size, state, palette or resolution.
TEST(AppStyleTest, ScrollBarsLookAsFusionDrawsThem) {
    // The factory hands the style over to its caller, hence the owning pointer.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    AppStyle style;
    // Only these three roles are changed; the others keep the values of a default palette.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x36));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        QSize size;
        int value;
        bool enabled;
        bool dark;
        QStyle::SubControl hovered;
        qreal ratio;
    };
    // Values run on the 0 to 1000 range set below, so 0 and 1000 put the slider at its two ends.
    // The cases differ in length, scheme and resolution too, so that a groove kept for one bar and
    // wrongly reused for another shows up as a difference.
    const Case cases[] = {
        {"vertical, top", Qt::Vertical, {15, 400}, 0, true, false, QStyle::SC_None, 1},
        {"vertical, middle", Qt::Vertical, {15, 400}, 500, true, false, QStyle::SC_None, 1},
        {"vertical, end", Qt::Vertical, {15, 780}, 1000, true, false, QStyle::SC_None, 1},
        {"vertical, hovered slider",
         Qt::Vertical,
         {15, 400},
         300,
         true,
         false,
         QStyle::SC_ScrollBarSlider,
         1},
        {"vertical, hovered groove",
         Qt::Vertical,
         {15, 400},
         300,
         true,
         false,
         QStyle::SC_ScrollBarAddPage,
         1},
        {"vertical, disabled", Qt::Vertical, {15, 400}, 300, false, false, QStyle::SC_None, 1},
        {"vertical, dark", Qt::Vertical, {15, 400}, 700, true, true, QStyle::SC_None, 1},
        {"horizontal", Qt::Horizontal, {600, 15}, 250, true, false, QStyle::SC_None, 1},
        {"horizontal, dark", Qt::Horizontal, {600, 15}, 900, true, true, QStyle::SC_None, 1},
        {"vertical, two device pixels a point",
         Qt::Vertical,
         {15, 400},
         400,
         true,
         false,
         QStyle::SC_None,
         2},
    };
    for (const Case& c : cases) {
        ProbedScrollBar bar(c.orientation);
        bar.resize(c.size);
        bar.setRange(0, 1000);
        bar.setPageStep(50);
        bar.setValue(c.value);
        bar.setEnabled(c.enabled);
        if (c.dark)
            bar.setPalette(dark);
        // Taken after the range, value, enabled state and palette are set, because the option is a
        // copy of the bar's state at this moment.
        QStyleOptionSlider option = bar.option();
        // Hovering is written into the option, so no real pointer is needed. The part under the
        // pointer and the mouse-over state go together.
        option.activeSubControls = c.hovered;
        if (c.hovered != QStyle::SC_None)
            option.state |= QStyle::State_MouseOver;
        // Twice: the second draw reads the kept groove.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(drawn(style, option, bar, c.ratio), drawn(*fusion, option, bar, c.ratio)) << c.name;
    }
}

// Fusion frames its boxes and circles a shade off the window: each frame
// reads on its ground, enabled or not, in both schemes.
TEST(AppStyleTest, CheckAndRadioFramesReadInBothSchemes) {
    // Declared outside the loop, so it outlives the window of each round.
    test::ScopedAppStyle style;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        takeColorScheme(&window, scheme);
        auto* column = new QVBoxLayout(&window);
        // Gives four controls to a window: a check box and a radio button, each enabled and
        // disabled.
        for (const bool enabled : {true, false}) {
            for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                     new QCheckBox(QStringLiteral("Case"), &window),
                     new QRadioButton(QStringLiteral("Choix"), &window)}) {
                button->setEnabled(enabled);
                column->addWidget(button);
            }
        }
        window.show();
        // Each fault is added as a failure of its own without stopping, so one run lists them for
        // both schemes.
        for (const std::string& fault :
             test::disabledFaults(window, scheme == ColorScheme::light ? "light" : "dark"))
            ADD_FAILURE() << fault;
    }
}

} // namespace
} // namespace corvane
