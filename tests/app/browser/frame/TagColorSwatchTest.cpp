/*
 * Renders the swatch to an image and reads its pixels to tell the selected look from the plain
 * one, then checks clicks and tooltips. White pixels serve as the measure: none on a plain swatch,
 * a good number once it is selected. The fixture hands its own settings to the tooltips, so
 * changing a setting in a test reaches the swatch under test.
 */
#include "app/browser/frame/TagColorSwatch.h"
#include "app/look/AppTooltip.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

QImage picture(TagColorSwatch& swatch) {
    return swatch.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The threshold of 245 on all three channels counts near-white too, but leaves out tinted blends
// at the mark's edges.
int whitePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 245 && c.green() > 245 && c.blue() > 245;
        }
    return count;
}

class TagColorSwatchTest : public ::testing::Test {
  protected:
    // Order matters: tooltips is built from settings, so it must be declared after it.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
};

TEST_F(TagColorSwatchTest, UnselectedIsTheBareColourAndSelectedAddsAWhiteMark) {
    TagColorSwatch teal(TagColor::teal, false, {}, &tooltips);
    EXPECT_EQ(teal.sizeHint(), QSize(24, 24));
    const QImage bare = picture(teal);
    const QColor centre = bare.pixelColor(12, 12);
    EXPECT_NEAR(centre.red(), 77, 1);
    EXPECT_NEAR(centre.green(), 199, 1);
    EXPECT_NEAR(centre.blue(), 199, 1);
    // This zero is what gives the counts below their meaning.
    EXPECT_EQ(whitePixels(bare), 0);

    for (TagColor colour : {TagColor::yellow, TagColor::gray, TagColor::teal}) {
        TagColorSwatch swatch(colour, true, {}, &tooltips);
        const QImage marked = picture(swatch);
        // The ring on the edge and the checkmark through the middle.
        EXPECT_GT(whitePixels(marked), 40) << TagColors::label(colour).toStdString();
        // Top edge, halfway across: the count alone could be met by the checkmark without a ring.
        const QColor ring = marked.pixelColor(12, 1);
        EXPECT_GT(ring.lightness(), 240) << TagColors::label(colour).toStdString();
        swatch.setSelected(false);
        EXPECT_EQ(whitePixels(picture(swatch)), 0);
    }
}

TEST_F(TagColorSwatchTest, ClickCallsOnTapOnceAndNeverSelectsItself) {
    int taps = 0;
    TagColorSwatch swatch(
        TagColor::red, false, [&] { ++taps; }, &tooltips);
    swatch.show();
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // A click only reports; the selected state changes through setSelected.
    EXPECT_FALSE(swatch.isSelected());
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
}

TEST_F(TagColorSwatchTest, LabelIsAlwaysTheAccessibleNameAndTheTooltipFollowsTheSetting) {
    settings.setValue(AppTooltip::enabledKey, false);
    TagColorSwatch swatch(TagColor::teal, false, {}, &tooltips);
    EXPECT_EQ(swatch.accessibleName(), "Cyan");
    EXPECT_TRUE(swatch.toolTip().isEmpty());
    // The swatch already exists, so its tooltip must follow the change without being rebuilt.
    settings.setValue(AppTooltip::enabledKey, true);
    EXPECT_EQ(swatch.toolTip(), "Cyan");
    EXPECT_EQ(swatch.accessibleName(), "Cyan");
}

} // namespace
} // namespace corvane
