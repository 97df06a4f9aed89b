#include "app/look/Appearance.h"
#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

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
    test::ScopedSettings settings;
    ColorScheme system = ColorScheme::light;
    systemColorSchemeProvider().install([&system] { return system; });

    QWidget window;
    QWidget* child = new QWidget(&window);
    auto* appearance = WindowAppearance::attach(&window);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark) << "dark when never set";

    Settings::shared().setValue(Appearance::settingKey, "light");
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);
    EXPECT_EQ(child->palette().color(QPalette::Window), Palette::background.resolve(ColorScheme::light));

    Settings::shared().setValue(Appearance::settingKey, "system");
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);
    system = ColorScheme::dark;
    appearance->refresh();
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::dark);

    // The hub draws dark whatever the setting says.
    QWidget hub;
    WindowAppearance::attach(&hub, WindowAppearance::Mode::alwaysDark);
    Settings::shared().setValue(Appearance::settingKey, "light");
    EXPECT_EQ(colorSchemeOf(&hub), ColorScheme::dark);
    EXPECT_EQ(colorSchemeOf(child), ColorScheme::light);

    systemColorSchemeProvider().reset();
}

TEST(MovesTextScale, InheritedFromTheNearestSupplier) {
    QWidget outside;
    EXPECT_EQ(movesTextScale(&outside), 1.0);
    QWidget inspector;
    auto* list = new QWidget(new QWidget(&inspector));
    setMovesTextScale(&inspector, 1.25);
    EXPECT_EQ(movesTextScale(list), 1.25);
}

} // namespace
} // namespace corvane
