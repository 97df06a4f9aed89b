#pragma once

#include "app/studies/MyStudiesBrowserModel.h"
#include "app/studies/StudyTableRows.h"
#include "app/tables/NativeGameTable.h"
#include "core/library/DisplayableGame.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;

namespace corvane {

class AppState;
class AppTooltips;
class GameTableView;
class MyStudiesBrowserActions;

namespace studytable {
// The menu's items, each action run once the menu has closed.
void fillMenu(QMenu* menu, const Menu& entries);
} // namespace studytable

// A study as a row of the games table, which knows rows only by their id.
class StudyTableItem final : public DisplayableGame {
  public:
    explicit StudyTableItem(StudyEntry study);

    const StudyEntry& study() const { return study_; }

    QString idString() const override { return idString_; }
    QString white() const override { return study_.title; }
    QString black() const override { return {}; }
    std::optional<qint64> whiteElo() const override { return std::nullopt; }
    std::optional<qint64> blackElo() const override { return std::nullopt; }
    QString result() const override { return {}; }
    std::optional<QDateTime> date() const override { return study_.modifiedAt; }
    std::optional<QString> ecoCode() const override { return std::nullopt; }
    std::optional<QString> ecoName() const override { return std::nullopt; }
    std::optional<QString> timeControl() const override { return std::nullopt; }
    std::optional<OnlinePlatform> onlinePlatform() const override { return std::nullopt; }
    QString pgn() const override { return {}; }
    QList<QUuid> sortedTagIDs() const override { return {}; }

  private:
    StudyEntry study_;
    QString idString_;
};

// The studies of the chosen place as painted rows of the games table:
// selection shared with the screen, double-click to open, drags of ids,
// a menu per row, Backspace or Suppr to delete, and each shown row's
// metadata computed while it is on screen.
class StudyTable : public QWidget {
    Q_OBJECT
  public:
    static constexpr auto accessibilityIdentifier = "corvane.browser.studies.table";

    StudyTable(AppState& appState, MyStudiesBrowserModel& model, MyStudiesBrowserActions& actions,
               QWidget* parent = nullptr);

    NativeGameTable* table() const;
    // The study of a row; nothing outside the rows.
    std::optional<StudyEntry> studyAt(int row) const;
    // Metadata tasks under way, by study.
    int pendingTasks() const { return int(tasks_.size()); }

    static int rowHeight();
    // Where the counts side of a row lies, for its tooltip.
    static QRect countsRect(const QRect& row, const studytable::RowLook& look);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void refreshSelection();
    void scheduleRefresh();
    void paintRow(QPainter& painter, const QRect& rect, const StudyEntry& study,
                  const std::optional<QColor>& onSelection);
    void startTask(const StudyEntry& study);
    void dropHiddenTasks();
    QMenu* menuFor(const StudyEntry& study);

    AppState& appState_;
    MyStudiesBrowserModel& model_;
    MyStudiesBrowserActions& actions_;
    GameTableView* view_ = nullptr;
    QHash<QUuid, std::shared_ptr<const StudyTableItem>> items_;
    struct Task {
        QString key;
        MyStudiesBrowserModel::Cancel cancel;
    };
    QHash<QUuid, Task> tasks_;
    bool refreshPending_ = false;
    // What the table was last given.
    NativeGameTable::Contents shown_;
};

// Shown instead of the table when the place lists no study.
class StudyListEmptyState : public QWidget {
    Q_OBJECT
  public:
    explicit StudyListEmptyState(MyStudiesBrowserModel& model, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    MyStudiesBrowserModel& model_;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace corvane
