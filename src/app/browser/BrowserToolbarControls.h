#pragma once

#include "app/browser/ToolbarMenus.h"
#include "app/look/SymbolIcons.h"
#include "app/tables/GameTableRow.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QPushButton;
class QVariantAnimation;

namespace corvane {

class AllGamesBrowserViewModel;
class AppTooltips;
class BatchAnalysisQueue;
class OnlineAccountsStore;
class Settings;

// Moves `popup` under the right edge of `anchor`, kept on its screen.
void placePopupUnder(QWidget* popup, QWidget* anchor);

// A toolbar pull-down: a flat button whose menu `fill` builds afresh each
// time it opens, so that its ticks show the current state.
QToolButton* makeMenuButton(const QString& objectName, const QString& symbol,
                            std::function<void(QMenu*)> fill, QWidget* parent = nullptr);

// Cadences, Résultats and Analyse sections, then the two flags.
void fillFiltersMenu(QMenu* menu, AllGamesBrowserViewModel& vm, const QString& analysisFilterID,
                     const std::function<void(const QString&)>& setAnalysisFilterID);
// "Tous les mois", then the months from `current` back.
void fillMonthMenu(QMenu* menu, AllGamesBrowserViewModel& vm, YearMonth current);
// The accounts, each switching on or off, then the consult and settings entries.
void fillAccountsMenu(QMenu* menu, OnlineAccountsStore* accounts, const std::function<void()>& consult,
                      const std::function<void()>& manage);

// "Tri", "Colonnes" and "Densité": the browser's own order and the table's
// settings, which the table follows at once. A column's tick is its setting;
// one turned on that the table has no room for says so (`shown`).
void fillViewMenu(QMenu* menu, AllGamesBrowserViewModel& vm, Settings& settings,
                  const std::function<void(const QString&)>& selectSidebarSort,
                  const std::function<bool(GameTableColumns::Column)>& shown);
// A column's item in "Colonnes": its title, and why it is not seen when turned on but given way.
QString columnItemText(const QString& title, bool on, bool shown);

// A toolbar divider: a vertical line 18 pixels high.
QWidget* toolbarDivider(QWidget* parent = nullptr);

// The arrow that turns a full turn each second while online games load.
class RefreshButton : public QToolButton {
    Q_OBJECT
  public:
    explicit RefreshButton(QWidget* parent = nullptr);
    void setSpinning(bool spinning);
    bool isSpinning() const;
    // The arrow's angle now, in degrees.
    double angle() const { return angle_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void draw();

    QVariantAnimation* turn_ = nullptr;
    double angle_ = 0;
};

// "Hors-ligne" with its symbol on an amber capsule.
class OfflineIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit OfflineIndicator(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The popup that names a saved view of the current filters. "Enregistrer"
// and Return call `onSave` with the typed name; it never closes itself.
class SaveViewPopover : public QWidget {
    Q_OBJECT
  public:
    SaveViewPopover(const QString& proposedName, std::function<void(const QString&)> onSave,
                    QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void save();

    std::function<void(const QString&)> onSave_;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The analysis queue's toolbar button: the bare tray while nothing waits,
// else the full tray with "done/total".
class AnalysisQueueButton : public QToolButton {
    Q_OBJECT
  public:
    explicit AnalysisQueueButton(BatchAnalysisQueue* queue, QWidget* parent = nullptr);
    // The symbol shown now.
    const QString& symbol() const { return symbol_; }
    void refresh();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QPointer<BatchAnalysisQueue> queue_;
    QString symbol_;
};

} // namespace corvane
