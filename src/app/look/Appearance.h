#pragma once

#include "app/look/AdaptiveColor.h"
#include "concurrency/Hook.h"
#include "core/settings/Settings.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace corvane {

namespace Appearance {
inline constexpr const char* settingKey = "tessalt.appearance";
inline constexpr const char* defaultValue = "dark";
} // namespace Appearance

// The scheme a preference asks for: none for "system" (follow the system),
// light for "light", dark for "dark" and any other text. Matched exactly.
std::optional<ColorScheme> preferredColorScheme(const QString& raw);
ColorScheme resolveColorScheme(const QString& raw, ColorScheme system);

// The desktop's scheme, read from the platform palette; tests install their own.
Hook<ColorScheme()>& systemColorSchemeProvider();
ColorScheme systemColorScheme();

// The scheme of the widget's window; dark for a widget of no managed window.
ColorScheme colorSchemeOf(const QWidget* widget);

// The widget palette drawn from the application's colours.
QPalette paletteFor(ColorScheme scheme);
// Gives a window of its own (a popover, a menu) the scheme and palette of the
// window it opens over, which it does not inherit.
void takeColorScheme(QWidget* window, ColorScheme scheme);

// The scheme the appearance setting asks for; the default ("dark") without settings.
ColorScheme settingColorScheme(const Settings* settings);

// Menus, dialogs and tooltips are windows of their own, which take no colours
// from the window they open over: while this lives, each takes, as it shows,
// the palette of that window's scheme (the active window's for one with no
// owner, else the setting's). Windows with an appearance of their own keep
// it. The application object makes one.
class PopupAppearance : public QObject {
  public:
    explicit PopupAppearance(Settings* settings, QObject* parent = nullptr);
    ~PopupAppearance() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<Settings> settings_;
};

// Keeps one top-level window in the scheme of the appearance setting, or
// always dark (the hub and the About window). Owned by the window.
class WindowAppearance : public QObject {
    Q_OBJECT
  public:
    enum class Mode { followSetting, alwaysDark };

    // Follows the appearance setting of `settings` (dark without them).
    static WindowAppearance* attach(QWidget* window, Settings* settings, Mode mode = Mode::followSetting);
    static WindowAppearance* of(const QWidget* window);

    ColorScheme colorScheme() const { return scheme_; }
    // Reads the setting and the system again; windows call it when the system theme changes.
    void refresh();

  signals:
    void colorSchemeChanged(ColorScheme scheme);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    WindowAppearance(QWidget* window, Settings* settings, Mode mode);
    void apply(bool force);

    QPointer<QWidget> window_;
    QPointer<Settings> settings_;
    Mode mode_;
    ColorScheme scheme_ = ColorScheme::dark;
};

} // namespace corvane
