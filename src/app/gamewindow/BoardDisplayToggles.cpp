/*
 * Reads, flips and describes the board's display settings through free functions that the
 * toolbar's buttons and its menu entries share. A click writes to the view model or to the
 * settings and leaves the drawing alone. The change signal then runs refresh(), so a button also
 * follows a change made from a menu or from another window. Menu entries are snapshots: their
 * checkmarks hold for the moment they were built, so a menu has to ask for them again each time it
 * opens.
 */
#include "app/gamewindow/BoardDisplayToggles.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/sound/SoundService.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QHBoxLayout>
#include <QMenu>

namespace corvane {

namespace BoardDisplay {

QString arrowModeSymbol(ArrowMode mode) {
    switch (mode) {
    case ArrowMode::automatic:
        return QStringLiteral("lightbulb.fill");
    case ArrowMode::engine:
        return QStringLiteral("cpu");
    case ArrowMode::study:
        return QStringLiteral("book.fill");
    case ArrowMode::none:
        break;
    }
    // No arrows leaves the switch by its break and lands here, as would a value outside the enum.
    // The switch has no default label, so a compiler can warn when a new mode lacks a case.
    return QStringLiteral("lightbulb.slash");
}

QString arrowModeText(ArrowMode mode) {
    switch (mode) {
    case ArrowMode::automatic:
        return QStringLiteral("Auto — l'étude, sinon l'ordinateur");
    case ArrowMode::engine:
        return QStringLiteral("Ordinateur — la flèche verte d'office");
    case ArrowMode::study:
        return QStringLiteral("Étude — les suites d'office");
    case ArrowMode::none:
        break;
    }
    return QStringLiteral("Aucune flèche d'aide");
}

void selectArrowMode(GameViewModel& vm, Settings& settings, ArrowMode mode) {
    // The view model tells this window's buttons through arrowModeChanged; the settings only serve
    // windows opened later.
    vm.setArrowMode(mode);
    // New windows start with the last mode chosen, even one chosen again.
    ArrowModeInfo::save(settings, mode);
}

void toggleBadges(GameViewModel& vm) {
    vm.setShowClassificationBadges(!vm.showClassificationBadges());
}

bool arrowPlaysLine(const Settings& settings) {
    // A setting that was never stored counts as disarmed.
    return settings.boolean(QLatin1String(GameKeyCommands::arrowPlaysLineKey), false);
}

void toggleArrowPlaysLine(Settings& settings) {
    // Flips the value as arrowPlaysLine() reads it, so the first toggle of an unset key stores
    // true.
    settings.setValue(QLatin1String(GameKeyCommands::arrowPlaysLineKey), !arrowPlaysLine(settings));
}

bool soundEnabled(const Settings& settings) {
    return SoundService::isEnabled(settings);
}

void toggleSound(Settings& settings) {
    // Goes through soundEnabled() so that what is flipped is the state in force, including when
    // nothing is stored yet.
    settings.setValue(QLatin1String(SoundService::enabledKey), !soundEnabled(settings));
}

ToolbarMenuItems arrowModeItems(GameViewModel& vm, Settings& settings) {
    ToolbarMenuItems items;
    // The current mode shows the checkmark in place of its own symbol, so with the engine mode
    // active "cpu" is missing from the list and the other modes keep theirs.
    for (ArrowMode mode : ArrowModeInfo::allCases)
        items.push_back(ToolbarMenuItem::item(
            arrowModeText(mode), mode == vm.arrowMode() ? QStringLiteral("checkmark") : arrowModeSymbol(mode),
            [vm = QPointer<GameViewModel>(&vm), settings = QPointer<Settings>(&settings), mode] {
                // An entry can outlive the window it was built for; both pointers turn null with
                // their objects and the choice then does nothing.
                if (vm && settings)
                    selectArrowMode(*vm, *settings, mode);
            }));
    return items;
}

ToolbarMenuItem arrowPlaysLineItem(Settings& settings) {
    // The symbol is fixed when the item is built, but the action reads the setting again when it
    // runs, so it flips the value of that moment.
    return ToolbarMenuItem::item(QStringLiteral("→ construit la ligne suivie"),
                                 arrowPlaysLine(settings) ? QStringLiteral("checkmark")
                                                          : QStringLiteral("arrow.right.to.line"),
                                 [settings = QPointer<Settings>(&settings)] {
                                     if (settings)
                                         toggleArrowPlaysLine(*settings);
                                 });
}

QString arrowPlaysLineTooltip(bool armed) {
    return armed ? QStringLiteral("→ construit la ligne suivie : en bout de partie, la flèche droite JOUE le "
                                  "coup de la ligne suivie. Cliquer pour désarmer.")
                 : QStringLiteral("→ construit la ligne suivie (désarmé) : la flèche droite se contente de "
                                  "naviguer. Cliquer pour armer.");
}

QString soundTooltip(bool enabled) {
    return enabled ? QStringLiteral("Couper le son") : QStringLiteral("Réactiver le son");
}

} // namespace BoardDisplay

// The session is held by a guarded pointer and may go first; the settings are a plain reference
// and must outlive this widget.
BoardDisplayToggles::BoardDisplayToggles(GameSession& session, Settings& settings, AppTooltips* tooltips,
                                         QWidget* parent)
    : QWidget(parent), session_(&session), settings_(settings), tooltips_(tooltips),
      arrowMode_(new TintedToolButton("corvane.toolbar.arrowMode", this)),
      badges_(new TintedToolButton("corvane.toolbar.badges", this)),
      arrowPlaysLine_(new TintedToolButton("corvane.toolbar.arrowPlaysLine", this)) {
    setObjectName(QStringLiteral("corvane.toolbar.displayToggles"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (QWidget* w : {arrowMode_, badges_, arrowPlaysLine_})
        row->addWidget(w);

    auto* menu = new QMenu(arrowMode_);
    menu->setObjectName(QStringLiteral("corvane.toolbar.arrowModeMenu"));
    // Filled on every opening, since the mode may have changed since the last one by key or from
    // another menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        renderToolbarMenu(*menu, arrowModeMenuItems());
    });
    arrowMode_->setMenu(menu);
    giveTooltip(tooltips_, arrowMode_, QStringLiteral("Flèches d'aide sur l'échiquier (I pour changer)"));
    giveTooltip(
        tooltips_, badges_,
        QStringLiteral("Badges : classification des coups (?!/?/?\?) sur la pièce et dans la liste (B)"));

    connect(badges_, &QToolButton::clicked, this, [this] {
        if (session_)
            BoardDisplay::toggleBadges(session_->gameVM());
    });
    connect(arrowPlaysLine_, &QToolButton::clicked, this,
            [this] { BoardDisplay::toggleArrowPlaysLine(settings_); });

    GameViewModel& vm = session.gameVM();
    connect(&vm, &GameViewModel::arrowModeChanged, this, &BoardDisplayToggles::refresh);
    connect(&vm, &GameViewModel::showClassificationBadgesChanged, this, &BoardDisplayToggles::refresh);
    // The signal reports every settings key; only the one drawn here is worth a redraw.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(GameKeyCommands::arrowPlaysLineKey))
            refresh();
    });
    // The signals report changes only, so the starting state has to be drawn by hand.
    refresh();
}

ToolbarMenuItems BoardDisplayToggles::arrowModeMenuItems() const {
    // Once the session is gone there is no mode to check or set, and the menu stays without
    // entries.
    if (!session_)
        return {};
    return BoardDisplay::arrowModeItems(session_->gameVM(), settings_);
}

// Colours are resolved to fixed values for each symbol, which is why a palette change has to come
// back here. Without a session the last drawing stays.
void BoardDisplayToggles::refresh() {
    if (!session_)
        return;
    const GameViewModel& vm = session_->gameVM();
    const QColor accent = Palette::accent.resolve(this);
    const QColor secondary = Palette::textSecondary.resolve(this);
    arrowMode_->setSymbol(BoardDisplay::arrowModeSymbol(vm.arrowMode()),
                          vm.arrowMode() == ArrowMode::none ? secondary : accent);
    badges_->setSymbol(QStringLiteral("tag.fill"), vm.showClassificationBadges() ? accent : secondary);
    const bool armed = BoardDisplay::arrowPlaysLine(settings_);
    arrowPlaysLine_->setSymbol(QStringLiteral("arrow.right.to.line"), armed ? accent : secondary);
    // The text says what a click will do, so it has to change with the state.
    giveTooltip(tooltips_, arrowPlaysLine_, BoardDisplay::arrowPlaysLineTooltip(armed));
}

void BoardDisplayToggles::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { refresh(); });
}

// Unlike the toggles above it needs no session: the sound setting is shared by all windows, and
// the settings must outlive the switch.
SoundSwitch::SoundSwitch(Settings& settings, AppTooltips* tooltips, QWidget* parent)
    : TintedToolButton("corvane.toolbar.sound", parent), settings_(settings), tooltips_(tooltips) {
    connect(this, &QToolButton::clicked, this, [this] { BoardDisplay::toggleSound(settings_); });
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(SoundService::enabledKey))
            refresh();
    });
    refresh();
}

void SoundSwitch::refresh() {
    // Reads the setting afresh instead of taking it from the signal, so the first call and the
    // palette change can use the same path.
    const bool on = BoardDisplay::soundEnabled(settings_);
    setSymbol(on ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill"),
              (on ? Palette::textPrimary : Palette::warning).resolve(this));
    giveTooltip(tooltips_, this, BoardDisplay::soundTooltip(on));
}

void SoundSwitch::changeEvent(QEvent* event) {
    TintedToolButton::changeEvent(event);
    // The symbol's colour was resolved for the old palette and must be drawn again.
    palette_.follow(event, [this] { refresh(); });
}

} // namespace corvane
