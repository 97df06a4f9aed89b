#pragma once

#include "app/look/AppTooltip.h"
#include "app/sound/SoundService.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppWindow.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QDateTime>

#include <array>
#include <functional>
#include <optional>

class QTabWidget;

namespace corvane {

class SerialExecutor;

// One tab of the settings window.
struct SettingsTab {
    const char* id; // what "settingsActiveTab" holds
    const char* label;
    const char* symbol;
};

inline constexpr std::array<SettingsTab, 6> settingsTabs{{
    {"accounts", "Comptes", "person.crop.circle"},
    {"analysis", "Analyse", "cpu"},
    {"appearance", "Affichage", "paintpalette"},
    {"sounds", "Sons", "speaker.wave.2.fill"},
    {"shortcuts", "Raccourcis", "keyboard"},
    {"storage", "Stockage", "internaldrive"},
}};

// What the tabs act on besides the settings; a missing one leaves its controls inert.
struct SettingsServices {
    QPointer<Settings> settings{};
    QPointer<SoundService> sounds{};
    QPointer<AppTooltips> tooltips{};
    QPointer<OnlineAccountsStore> accounts{};
    QPointer<LichessOAuth> oauth{};
    // Reads piece thumbnails off the UI thread; at once when none.
    SerialExecutor* background = nullptr;
    // The keys the "Raccourcis" tab edits; required.
    QPointer<ShortcutsStore> shortcuts{};
    // Opens an address in the browser, false when none could; the desktop's when none.
    std::function<bool(const QUrl&)> openURL{};
    // A destination folder asked under the title, its button saying the prompt; none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& prompt)> chooseFolder{};
    // The time a backup is named after; the clock's when none.
    std::function<QDateTime()> now{};
    // Shows an item selected in the file manager; the desktop's when none.
    std::function<void(const QString& path)> reveal{};
};

// The six tabs, showing the one "settingsActiveTab" names and writing it when
// the user picks another. An identifier of no tab shows "Comptes" and writes nothing.
class SettingsView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* activeTabKey = "settingsActiveTab";
    static constexpr QSize fixedSize{760, 680};

    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    QString currentTabID() const;
    // The tab of a stored identifier: "accounts" for none, -1 for one that names no tab.
    static int tabIndex(const QVariant& stored);

  signals:
    // The key named another tab than the one shown, and the view switched to it.
    void switchedByKey();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void showStoredTab();
    void paintIcons();

    SettingsServices services_;
    QTabWidget* tabs_ = nullptr;
    bool following_ = false;
};

// The one settings window, made on first use and brought forward afterwards.
class SettingsWindowController : public QObject {
    Q_OBJECT
  public:
    explicit SettingsWindowController(SettingsServices services, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // On the tab the key names; never writes it.
    void show();
    AppWindow* window() const { return window_; }
    SettingsView* view() const { return view_; }

  private:
    SettingsServices services_;
    QPointer<AppWindow> window_;
    QPointer<SettingsView> view_;
};

} // namespace corvane
