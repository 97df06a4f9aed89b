/*
 * Follows a colour scheme from the stored preference down to the pixels of a menu. The preference
 * text is resolved against the system's scheme, a window attached to the settings takes the
 * result, and its children, menus and dialogs are then asked for their colours. The system scheme
 * comes from a process-wide provider that the tests replace, so each test that installs one has to
 * reset it before it ends. A separate short test covers the text scale that widgets take from an
 * ancestor.
 */
#include "app/look/Appearance.h"
#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Appearance, PreferenceTextGivesTheScheme) {
    struct Case {
        const char* raw;
        ColorScheme onLightSystem;
        ColorScheme onDarkSystem;
    };
    // Only the exact words "system" and "light" can give light. Case and spaces count: "Light", "
    // light" and the empty text give dark even on a light system, as does any word not known.
    const Case cases[] = {
        {"system", ColorScheme::light, ColorScheme::dark}, {"light", ColorScheme::light, ColorScheme::light},
        {"dark", ColorScheme::dark, ColorScheme::dark},    {"Light", ColorScheme::dark, ColorScheme::dark},
        {"", ColorScheme::dark, ColorScheme::dark},        {" light", ColorScheme::dark, ColorScheme::dark},
        {"clair", ColorScheme::dark, ColorScheme::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(resolveColorScheme(c.raw, ColorScheme::light), c.onLightSystem);
        EXPECT_EQ(resolveColorScheme(c.raw, ColorScheme::dark), c.onDarkSystem);
    }
}

TEST(Appearance, WindowFollowsTheSettingAndTheSystem) {
    test::ScopedSettings scoped;
    Settings settings;
    ColorScheme system = ColorScheme::light;
    // Reads the local variable by reference, so assigning to it below changes what the system is
    // said to be. That assignment notifies nobody.
    systemColorSchemeProvider().install([&system] { return system; });

    QWidget window;
    QWidget* child = new QWidget(&window);
    auto* appearance = WindowAppearance::attach(&window, &settings);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark) << "dark when never set";

    settings.setValue(Appearance::settingKey, "light");
    // Asked of the child, on which nothing was ever set, to show that the scheme comes down from
    // the window. No refresh is needed after a change of the setting.
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);
    EXPECT_EQ(child->palette().color(QPalette::Window), Palette::background.resolve(ColorScheme::light));

    settings.setValue(Appearance::settingKey, "system");
    // Still light, since the system is light at this point. This line only shows that "system" is
    // accepted; the change comes next.
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);
    system = ColorScheme::dark;
    // The setting has not changed, only the system's answer, so the window has to be told to look
    // again.
    appearance->refresh();
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::dark);

    // The hub draws dark whatever the setting says.
    QWidget hub;
    WindowAppearance::attach(&hub, &settings, WindowAppearance::Mode::alwaysDark);
    settings.setValue(Appearance::settingKey, "light");
    EXPECT_EQ(colorSchemeOf(&hub), ColorScheme::dark);
    // Both windows share one settings object: the same change reaches this one and leaves the hub
    // dark.
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);

    // The installed function refers to a local of this test, so it must be gone before that local
    // is.
    systemColorSchemeProvider().reset();
}

TEST(MovesTextScale, InheritedFromTheNearestSupplier) {
    QWidget outside;
    // With no supplier among its ancestors a widget gets 1.0, meaning unscaled.
    EXPECT_EQ(movesTextScale(&outside), 1.0);
    QWidget inspector;
    // Two levels below the supplier, with a widget in between that sets nothing, so the search has
    // to go past the direct parent.
    auto* list = new QWidget(new QWidget(&inspector));
    setMovesTextScale(&inspector, 1.25);
    EXPECT_EQ(movesTextScale(list), 1.25);
}

// Menus and dialogs are windows of their own: they take the colours of the
// window they open over, in either scheme, submenus included.
TEST(Appearance, MenusAndDialogsTakeTheColoursOfTheirWindow) {
    test::ScopedSettings scoped;
    Settings settings;
    // Nothing calls it below: it has to be alive while the menus and dialogs open.
    PopupAppearance popups(&settings);
    systemColorSchemeProvider().install([] { return ColorScheme::light; });
    QMainWindow window;
    WindowAppearance::attach(&window, &settings);
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Fichier"));
    QMenu* submenu = menu->addMenu(QStringLiteral("Exporter"));
    submenu->addAction(QStringLiteral("PGN"));
    menu->addAction(QStringLiteral("Ouvrir"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto background = [](const QWidget* w) { return w->palette().color(QPalette::Window); };
    // What the menu draws, not only the palette it holds: its mean lightness.
    const auto drawnLightness = [](QWidget* w) {
        const QImage shot = w->grab().toImage();
        // A 64-bit sum, because at up to 255 a pixel an int would overflow from about 8.4 million
        // pixels.
        qint64 sum = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                sum += shot.pixelColor(x, y).lightness();
        // The lower bound of 1 avoids a division by zero if the grab comes back empty.
        return sum / std::max<qint64>(1, qint64(shot.width()) * shot.height());
    };

    // Back and forth: a menu shown once keeps no scheme of its own.
    for (const char* raw : {"dark", "light", "dark", "light"}) {
        SCOPED_TRACE(raw);
        settings.setValue(Appearance::settingKey, raw);
        const ColorScheme scheme = std::string(raw) == "dark" ? ColorScheme::dark : ColorScheme::light;
        // popup() returns at once where exec() would block, so the colours can be read while the
        // menu is up.
        menu->popup(window.mapToGlobal(QPoint(10, 10)));
        submenu->popup(menu->geometry().topRight());
        EXPECT_EQ(background(menu), Palette::background.resolve(scheme));
        EXPECT_EQ(menu->palette().color(QPalette::Highlight), Palette::accent.resolve(scheme));
        EXPECT_EQ(background(submenu), Palette::background.resolve(scheme));
        EXPECT_EQ(submenu->palette().color(QPalette::WindowText), Palette::textPrimary.resolve(scheme));
        // The light background 0xFAFAFE has a lightness of 252 and the dark one 0x1A1A2E of 36.
        // Bounds of 200 and 80 leave room for text and borders, which pull the mean away from the
        // background.
        for (QMenu* shown : {menu, submenu}) {
            if (scheme == ColorScheme::light)
                EXPECT_GT(drawnLightness(shown), 200);
            else
                EXPECT_LT(drawnLightness(shown), 80);
        }
        // Hidden so that the next round opens both menus anew under the other scheme.
        submenu->hide();
        menu->hide();

        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Titre"), QStringLiteral("Texte"),
                          QMessageBox::Ok, &window);
        // show() and not exec(), which would wait for an answer that nobody gives.
        alert.show();
        EXPECT_EQ(background(&alert), Palette::background.resolve(scheme));
        alert.hide();
    }

    // The hub stays dark, and so do its menus, whatever the setting says.
    QMainWindow hub;
    // By now the setting and the system both say light, so a dark menu can only come from this
    // window's mode.
    WindowAppearance::attach(&hub, &settings, WindowAppearance::Mode::alwaysDark);
    QMenu* hubMenu = hub.menuBar()->addMenu(QStringLiteral("Fenêtre"));
    hubMenu->addAction(QStringLiteral("Afficher l'accueil"));
    hubMenu->popup(QPoint(10, 10));
    EXPECT_EQ(background(hubMenu), Palette::background.resolve(ColorScheme::dark));
    hubMenu->hide();
    systemColorSchemeProvider().reset();
}

} // namespace
} // namespace corvane
