/*
 * Pins the app's colours to values written out here. Two tables give the light and dark value of
 * each named colour and of each move classification, and the first test resolves them through a
 * child widget while the setting switches its window between schemes. The other tests tie the
 * print colours to the light values and check which fixed colours are opaque. Since the expected
 * numbers are not read from the palette, changing a colour there means changing its row here as
 * well.
 */
#include "app/look/Palette.h"
#include "app/look/Appearance.h"
#include "app/look/MoveClassificationColors.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// One expected colour in both schemes. The numbers are 0xRRGGBB without alpha, which rgb() adds
// for the comparison.
struct Named {
    const char* name;
    AdaptiveColor color;
    quint32 light;
    quint32 dark;
};

// Rows are independent even where their numbers agree: success, outcomeWin and scoreHigh hold the
// same pair today, and each is still checked by itself. The name serves only to tell which row
// failed.
const Named adaptiveColors[] = {
    {"background", Palette::background, 0xFAFAFE, 0x1A1A2E},
    {"backgroundAlt", Palette::backgroundAlt, 0xF3F3F8, 0x16162A},
    {"backgroundDeep", Palette::backgroundDeep, 0xEAEAEF, 0x12122A},
    {"surface", Palette::surface, 0xF6F6FA, 0x1E1E38},
    {"surfaceRaised", Palette::surfaceRaised, 0xFFFFFF, 0x22223A},
    {"surfaceMuted", Palette::surfaceMuted, 0xE2E2EC, 0x2A2A4A},
    {"selection", Palette::selection, 0xD0DCF2, 0x3A3A6A},
    {"borderSubtle", Palette::borderSubtle, 0xEAEAEF, 0x22223A},
    {"border", Palette::border, 0xE0E0E8, 0x2A2A4A},
    {"borderStrong", Palette::borderStrong, 0xDCDCE6, 0x333355},
    {"borderEmphasis", Palette::borderEmphasis, 0xC8C8D4, 0x3A3A5A},
    {"strokeMuted", Palette::strokeMuted, 0xA8A8B8, 0x555566},
    {"textTitle", Palette::textTitle, 0x111122, 0xFFFFFF},
    {"textPrimary", Palette::textPrimary, 0x222233, 0xCCCCCC},
    {"textSecondary", Palette::textSecondary, 0x444466, 0xAAAACC},
    {"textTertiary", Palette::textTertiary, 0x6A6A7C, 0x888899},
    {"textQuaternary", Palette::textQuaternary, 0x8A8A9A, 0x666677},
    {"textDisabled", Palette::textDisabled, 0x7A7A88, 0x8888A0},
    {"textContrast", Palette::textContrast, 0x000000, 0xDDDDEE},
    {"textSubdued", Palette::textSubdued, 0x8088A0, 0x666688},
    {"accent", Palette::accent, 0x2A6FCC, 0x4A9EFF},
    {"success", Palette::success, 0x2C7B30, 0x56C35C},
    {"warning", Palette::warning, 0x966116, 0xE5A54B},
    {"danger", Palette::danger, 0xD22222, 0xE66666},
    {"outcomeWin", Palette::outcomeWin, 0x2C7B30, 0x56C35C},
    {"outcomeLoss", Palette::outcomeLoss, 0xD22222, 0xE66666},
    {"outcomeDraw", Palette::outcomeDraw, 0x6C6C6C, 0x999999},
    {"scoreHigh", Palette::scoreHigh, 0x2C7B30, 0x56C35C},
    {"scoreGood", Palette::scoreGood, 0x5C742B, 0x96BC4B},
    {"scoreFair", Palette::scoreFair, 0x966116, 0xE5A54B},
    {"scoreLow", Palette::scoreLow, 0xD22222, 0xE66666},
};

struct ClassColors {
    MoveClassification c;
    quint32 light;
    quint32 dark;
};

// The test walks this table and not the list of classifications, so a classification without a row
// here goes unchecked in both schemes.
const ClassColors classColors[] = {
    {MoveClassification::brilliant, 0x137874, 0x1BACA6},  {MoveClassification::excellent, 0x157498, 0x1B98C6},
    {MoveClassification::book, 0x816933, 0xC4A86B},       {MoveClassification::best, 0x3D792E, 0x51A03C},
    {MoveClassification::great, 0x2C7B30, 0x56C35C},      {MoveClassification::good, 0x5C742B, 0x96BC4B},
    {MoveClassification::inaccuracy, 0x966116, 0xE5A54B}, {MoveClassification::mistake, 0xAF501C, 0xE07840},
    {MoveClassification::missed, 0xA244B1, 0xBD73C9},     {MoveClassification::blunder, 0xD22222, 0xE66666},
    {MoveClassification::forced, 0x676C75, 0x8A8F98},
};

// Makes the colour opaque, so 0xFAFAFE becomes 0xFFFAFAFE. A palette colour with the right hue but
// some transparency therefore fails.
QRgb rgb(quint32 hex) {
    return 0xFF000000u | hex;
}

TEST(Palette, AdaptiveColoursFollowTheWindowScheme) {
    test::ScopedSettings scoped;
    Settings settings;
    QWidget window;
    QWidget* child = new QWidget(&window);
    // Attached once, before the loop: the later changes of the setting have to reach the window by
    // themselves.
    WindowAppearance::attach(&window, &settings);
    for (const char* appearance : {"light", "dark"}) {
        settings.setValue(Appearance::settingKey, QString::fromLatin1(appearance));
        // Picks the column of the tables that the setting just stored should give.
        const bool dark = QLatin1String(appearance) == QLatin1String("dark");
        for (const Named& n : adaptiveColors) {
            SCOPED_TRACE(std::string(appearance) + " " + n.name);
            // Resolved through the child, which has no scheme of its own, so this also covers the
            // way up to the window.
            EXPECT_EQ(n.color.resolve(child).rgba(), rgb(dark ? n.dark : n.light));
        }
        for (const ClassColors& cc : classColors) {
            SCOPED_TRACE(std::string(appearance) + " " +
                         MoveClassificationInfo::rawValue(cc.c).toStdString());
            // The classification's colour is adaptive like the named ones and goes through the
            // same lookup.
            EXPECT_EQ(color(cc.c).resolve(child).rgba(), rgb(dark ? cc.dark : cc.light));
        }
        // The window's own palette is drawn from the same colours.
        EXPECT_EQ(child->palette().color(QPalette::Window).rgba(), rgb(dark ? 0x1A1A2E : 0xFAFAFE));
    }
}

TEST(Palette, PrintColoursAreTheLightValues) {
    // Walks the full list of cases, so a newly added classification is held to this rule without
    // any change here.
    for (MoveClassification c : MoveClassificationInfo::allCases)
        EXPECT_EQ(reportColor(c).rgba(), color(c).resolve(ColorScheme::light).rgba());
    // A report's colours take no widget or scheme to resolve against, so they are fixed. These
    // four must be kept equal to the light side of their adaptive partners when either is edited.
    EXPECT_EQ(Palette::scoreHighPrint, Palette::scoreHigh.resolve(ColorScheme::light));
    EXPECT_EQ(Palette::scoreGoodPrint, Palette::scoreGood.resolve(ColorScheme::light));
    EXPECT_EQ(Palette::scoreFairPrint, Palette::scoreFair.resolve(ColorScheme::light));
    EXPECT_EQ(Palette::scoreLowPrint, Palette::scoreLow.resolve(ColorScheme::light));
}

TEST(Palette, OnlyTheLastMoveHighlightIsTranslucent) {
    // 128 out of 255 is about half, so the square beneath shows through the highlight.
    EXPECT_EQ(Palette::miniBoardLastMove.alpha(), 128);
    // These are plain colours, not adaptive ones: they have one value whatever the window's
    // scheme.
    for (const QColor& c :
         {Palette::miniBoardLight, Palette::miniBoardDark, Palette::engineArrow, Palette::evalBarWhite,
          Palette::evalBarBlack, Palette::sideWhite, Palette::sideBlack})
        EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(Palette::miniBoardDark, QColor(181, 136, 99));
}

} // namespace
} // namespace corvane
