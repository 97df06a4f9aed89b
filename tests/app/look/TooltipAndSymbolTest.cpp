/*
 * Checks tooltips that one setting switches off and on, and symbol icons looked up by name. The
 * tooltip test gives texts to plain labels through AppTooltips, flips the setting and reads the
 * labels back. The symbol tests ask SymbolIcons directly, count the pixels a symbol paints, and
 * check that names used elsewhere are known.
 */
#include "app/look/AppTooltip.h"
#include "app/look/SymbolIcons.h"
#include "core/model/MoveClassification.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(AppTooltip, SettingSwitchesEveryTooltipAndKeepsTheAccessibleName) {
    // Declared first, so it is destroyed last, after the settings and tooltips that work inside
    // it.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips(settings);
    QWidget window;
    auto* button = new QLabel(&window);
    auto* other = new QLabel(&window);
    tooltips.give(button, "Analyser la partie (Ctrl+Maj+A)");
    tooltips.give(other, "<b>Dupont</b> & fils");
    EXPECT_EQ(button->toolTip(), "Analyser la partie (Ctrl+Maj+A)");
    EXPECT_FALSE(other->toolTip().contains("<b>")) << "outside text is never drawn as markup";
    EXPECT_TRUE(other->toolTip().contains("&lt;b&gt;Dupont"));

    settings.setValue(AppTooltip::enabledKey, false);
    EXPECT_TRUE(button->toolTip().isEmpty());
    EXPECT_TRUE(other->toolTip().isEmpty());
    EXPECT_EQ(button->accessibleName(), "Analyser la partie (Ctrl+Maj+A)");
    // The accessible name keeps the raw text; only the tooltip, which Qt may read as rich text, is
    // escaped.
    EXPECT_EQ(other->accessibleName(), "<b>Dupont</b> & fils");

    // A text given while tooltips are off is remembered but not shown, so switching them on later
    // can bring it out.
    auto* late = new QLabel(&window);
    tooltips.give(late, "Retourner l'échiquier");
    EXPECT_TRUE(late->toolTip().isEmpty());
    EXPECT_EQ(appTooltipText(late), "Retourner l'échiquier");

    delete other; // a destroyed widget is forgotten, not touched
    settings.setValue(AppTooltip::enabledKey, true);
    EXPECT_EQ(button->toolTip(), "Analyser la partie (Ctrl+Maj+A)");
    EXPECT_EQ(late->toolTip(), "Retourner l'échiquier");
}

TEST(SymbolIcons, EveryNamedSymbolDrawsInItsTint) {
    for (const QString& name : SymbolIcons::names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(SymbolIcons::icon(name).isNull());
        const QImage image = SymbolIcons::pixmap(name, 24, QColor(0x4A9EFF)).toImage();
        // Counts solid pixels of the exact tint. Blended edge pixels are left out, so a faint or
        // wrongly coloured shape stays below the limit.
        int tinted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                tinted += image.pixelColor(x, y).alpha() == 255 &&
                          image.pixelColor(x, y).rgb() == QColor(0x4A9EFF).rgb();
        EXPECT_GT(tinted, 20) << "the shape is drawn";
    }
    // An unknown name gives a null icon and pixmap, not a placeholder.
    EXPECT_TRUE(SymbolIcons::icon("no.such.symbol").isNull());
    EXPECT_TRUE(SymbolIcons::pixmap("no.such.symbol", 24, Qt::red).isNull());
}

TEST(SymbolIcons, TheSymbolsOfTheConventionsAndMoveClassesAreKnown) {
    for (const char* name :
         {"xmark.octagon.fill", "checkmark.circle.fill", "info.circle.fill", "exclamationmark.triangle",
          "exclamationmark.triangle.fill", "doc.on.clipboard", "doc.on.clipboard.fill", "trash",
          "square.and.arrow.up", "folder.badge.plus", "books.vertical.fill", "tray.and.arrow.down.fill",
          "clock.arrow.circlepath", "doc.text", "trophy.fill", "globe", "globe.americas.fill",
          "globe.europe.africa.fill"})
        EXPECT_TRUE(SymbolIcons::contains(name)) << name;
    for (MoveClassification c : MoveClassificationInfo::allCases) {
        // A class may have no symbol; it is then skipped.
        if (auto name = MoveClassificationInfo::sfSymbolName(c)) {
            EXPECT_TRUE(SymbolIcons::contains(*name)) << name->toStdString();
        }
    }
}

} // namespace
} // namespace corvane
