/*
 * Decides between light and dark for each window and puts the matching palette on it. The choice
 * is stored as a dynamic property of the window, where colorSchemeOf finds it for the widgets
 * inside. WindowAppearance sets it on one window from the setting, PopupAppearance on dialogs,
 * menus and tooltips as they show, and passColorScheme hands a later switch to those already open.
 * A stored preference passes through settingColorScheme and resolveColorScheme, with
 * systemColorScheme supplying the answer for "system".
 */
#include "app/look/Appearance.h"

#include "app/look/Palette.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace corvane {

namespace {

const char* const schemeProperty = "corvane.colorScheme";

// An ordinary Qt::Window falls to the default, so neither the application filter nor
// passColorScheme recolours it.
bool opensOverAnother(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

ColorScheme settingColorScheme(const Settings* settings) {
    const QString raw = settings ? settings->string(Appearance::settingKey, Appearance::defaultValue)
                                 : QString::fromLatin1(Appearance::defaultValue);
    // The system scheme is read on each call, even when the setting names a scheme and the value
    // goes unused.
    return resolveColorScheme(raw, systemColorScheme());
}

PopupAppearance::PopupAppearance(Settings* settings, QObject* parent) : QObject(parent), settings_(settings) {
    if (qApp)
        qApp->installEventFilter(this);
}

PopupAppearance::~PopupAppearance() {
    if (qApp)
        qApp->removeEventFilter(this);
}

// It returns false on each path, so the event still reaches the window and other filters.
bool PopupAppearance::eventFilter(QObject* watched, QEvent* event) {
    // Shown before it is painted or mapped: the first frame has the colours.
    if ((event->type() != QEvent::Show && event->type() != QEvent::Polish) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !opensOverAnother(window) || WindowAppearance::of(window))
        return false;
    // The owner wins over the active window: a menu of an inactive window matches that window.
    const QWidget* owner = window->parentWidget() ? window->parentWidget() : QApplication::activeWindow();
    // The popup may itself be the active window. Asking it for its own scheme would only return
    // what it already has, or dark, so the setting decides then.
    const ColorScheme scheme =
        owner && owner != window ? colorSchemeOf(owner) : settingColorScheme(settings_);
    takeColorScheme(window, scheme);
    return false;
}

void takeColorScheme(QWidget* window, ColorScheme scheme) {
    // Its own submenus and tooltips read the scheme from it in turn.
    window->setProperty(schemeProperty, int(scheme));
    // Both Polish and Show can bring the same window here; one whose palette already matches is
    // left alone.
    const QPalette palette = paletteFor(scheme);
    if (window->palette() != palette)
        window->setPalette(palette);
}

namespace {

// Dialogs and popups open over a window take no palette from it: a switch
// while they are open is handed on to them, and to those over them.
void passColorScheme(QWidget* window, ColorScheme scheme) {
    // The search goes by the window of the parent widget, so a menu owned by a button deep inside
    // is found too. The recursion then reaches a menu over a dialog over this window. A window
    // with its own WindowAppearance is skipped, along with those opened over it.
    for (QWidget* over : QApplication::topLevelWidgets()) {
        if (over == window || !over->parentWidget() || over->parentWidget()->window() != window ||
            !opensOverAnother(over) || WindowAppearance::of(over))
            continue;
        takeColorScheme(over, scheme);
        passColorScheme(over, scheme);
    }
}

} // namespace

std::optional<ColorScheme> preferredColorScheme(const QString& raw) {
    if (raw == QLatin1String("system"))
        return std::nullopt;
    if (raw == QLatin1String("light"))
        return ColorScheme::light;
    // "Light" with a capital ends here too, and gives dark.
    return ColorScheme::dark;
}

ColorScheme resolveColorScheme(const QString& raw, ColorScheme system) {
    return preferredColorScheme(raw).value_or(system);
}

Hook<ColorScheme()>& systemColorSchemeProvider() {
    static Hook<ColorScheme()> hook;
    return hook;
}

ColorScheme systemColorScheme() {
    // An installed provider wins, and the palette is then not consulted.
    if (auto provider = systemColorSchemeProvider().get())
        return provider();
    // Qt 6.4 has no colour-scheme hint; the platform palette tells it: dark
    // text on a light window is a light scheme.
    const QPalette p = QGuiApplication::palette();
    // With a window lightness of 240 and text of 20, 240 < 20 is false and the scheme is light;
    // equal values give light too. The application palette is used because the windows' own
    // palettes are set by this code and would only echo its last choice.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness()
               ? ColorScheme::dark
               : ColorScheme::light;
}

ColorScheme colorSchemeOf(const QWidget* widget) {
    if (!widget)
        return ColorScheme::dark;
    const QVariant v = widget->window()->property(schemeProperty);
    if (!v.isValid())
        return ColorScheme::dark;
    // A stored number other than light's reads as dark.
    return v.toInt() == int(ColorScheme::light) ? ColorScheme::light : ColorScheme::dark;
}

QPalette paletteFor(ColorScheme s) {
    QPalette p;
    auto set = [&p, s](QPalette::ColorRole role, const AdaptiveColor& c) {
        p.setColor(QPalette::All, role, c.resolve(s));
    };
    set(QPalette::Window, Palette::background);
    set(QPalette::WindowText, Palette::textPrimary);
    set(QPalette::Base, Palette::surface);
    set(QPalette::AlternateBase, Palette::backgroundAlt);
    set(QPalette::Text, Palette::textPrimary);
    set(QPalette::Button, Palette::surfaceRaised);
    set(QPalette::ButtonText, Palette::textTitle);
    set(QPalette::BrightText, Palette::textTitle);
    set(QPalette::ToolTipBase, Palette::surfaceRaised);
    set(QPalette::ToolTipText, Palette::textPrimary);
    set(QPalette::PlaceholderText, Palette::textTertiary);
    set(QPalette::Highlight, Palette::accent);
    set(QPalette::Link, Palette::accent);
    set(QPalette::LinkVisited, Palette::accent);
    set(QPalette::Light, Palette::borderSubtle);
    set(QPalette::Midlight, Palette::border);
    set(QPalette::Mid, Palette::borderStrong);
    set(QPalette::Dark, Palette::borderEmphasis);
    set(QPalette::Shadow, Palette::strokeMuted);
    // White on the accent in both schemes.
    p.setColor(QPalette::All, QPalette::HighlightedText, colorFromHex(Palette::surfaceRaised.light));
    // This must follow the calls above: setting a role for All writes its Disabled colour too and
    // would undo these.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Palette::textDisabled.resolve(s));
    return p;
}

WindowAppearance::WindowAppearance(QWidget* window, Settings* settings, Mode mode)
    : QObject(window), window_(window), settings_(settings), mode_(mode) {
    // WindowAppearance::of finds the object by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("corvane.windowAppearance"));
    if (settings)
        connect(settings, &Settings::changed, this, [this](const QString& key) {
            if (key == QLatin1String(Appearance::settingKey))
                apply(false);
        });
    window->installEventFilter(this);
    // Forced because scheme_ starts as dark: a window that is to be dark would otherwise look
    // unchanged and get neither property nor palette.
    apply(true);
}

// There is one per window: a second call returns the first object and ignores the settings and
// mode passed. The window must not be null.
WindowAppearance* WindowAppearance::attach(QWidget* window, Settings* settings, Mode mode) {
    if (auto* existing = of(window))
        return existing;
    return new WindowAppearance(window, settings, mode);
}

WindowAppearance* WindowAppearance::of(const QWidget* window) {
    if (!window)
        return nullptr;
    // Direct children only, so that the appearance of a dialog owned by a widget further down is
    // not taken for this window's.
    return window->findChild<WindowAppearance*>(QStringLiteral("corvane.windowAppearance"),
                                                Qt::FindDirectChildrenOnly);
}

void WindowAppearance::refresh() {
    apply(false);
}

bool WindowAppearance::eventFilter(QObject* watched, QEvent* event) {
    // The system theme changing shows as a new application palette.
    if (watched == window_ && event->type() == QEvent::ThemeChange && mode_ == Mode::followSetting)
        apply(false);
    return QObject::eventFilter(watched, event);
}

void WindowAppearance::apply(bool force) {
    if (!window_)
        return;
    const ColorScheme next = mode_ == Mode::alwaysDark ? ColorScheme::dark : settingColorScheme(settings_);
    if (!force && next == scheme_)
        return;
    // The field and the property change before the palette, since setPalette notifies widgets at
    // once and they may ask for the scheme while handling it. Open popups follow next, and the
    // signal comes last, when the whole group has switched.
    scheme_ = next;
    window_->setProperty(schemeProperty, int(next));
    window_->setPalette(paletteFor(next));
    window_->update();
    if (!force)
        passColorScheme(window_, next);
    emit colorSchemeChanged(next);
}

} // namespace corvane
