#pragma once

#include "app/look/PaletteFollower.h"
#include "app/widgets/TintedToolButton.h"
#include "app/widgets/ToolbarMenuItem.h"
#include "core/session/ArrowMode.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace corvane {

class AppTooltips;
class GameSession;
class GameViewModel;
class Settings;

// The board's display settings as the toolbar and its overflow menu change
// them. Badges belong to one window's view model; the arrow mode is the view
// model's too but is also stored for the next windows; the two switches are
// settings every window shares.
namespace BoardDisplay {

QString arrowModeSymbol(ArrowMode mode);
QString arrowModeText(ArrowMode mode);
// Stores the mode even when it is already the current one.
void selectArrowMode(GameViewModel& vm, Settings& settings, ArrowMode mode);
void toggleBadges(GameViewModel& vm);
bool arrowPlaysLine(const Settings& settings);
void toggleArrowPlaysLine(Settings& settings);
bool soundEnabled(const Settings& settings);
void toggleSound(Settings& settings);

// One item per mode, the current one checked.
ToolbarMenuItems arrowModeItems(GameViewModel& vm, Settings& settings);
// "→ construit la ligne suivie", checked while armed.
ToolbarMenuItem arrowPlaysLineItem(Settings& settings);

QString arrowPlaysLineTooltip(bool armed);
QString soundTooltip(bool enabled);

} // namespace BoardDisplay

// The arrow-mode menu, the badges toggle and the arrow-plays-line toggle,
// side by side, following the session and the settings.
class BoardDisplayToggles : public QWidget {
    Q_OBJECT
  public:
    BoardDisplayToggles(GameSession& session, Settings& settings, AppTooltips* tooltips,
                        QWidget* parent = nullptr);

    TintedToolButton& arrowModeButton() const { return *arrowMode_; }
    TintedToolButton& badgesButton() const { return *badges_; }
    TintedToolButton& arrowPlaysLineButton() const { return *arrowPlaysLine_; }
    // The arrow-mode menu's entries as they are now.
    ToolbarMenuItems arrowModeMenuItems() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    QPointer<GameSession> session_;
    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    TintedToolButton* arrowMode_;
    TintedToolButton* badges_;
    TintedToolButton* arrowPlaysLine_;
    PaletteFollower palette_;
};

// The sound switch: the speaker in ink while sounds play, in amber when muted.
class SoundSwitch : public TintedToolButton {
    Q_OBJECT
  public:
    SoundSwitch(Settings& settings, AppTooltips* tooltips, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    PaletteFollower palette_;
};

} // namespace corvane
