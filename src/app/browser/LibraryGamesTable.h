#pragma once

#include "core/library/DisplayableGame.h"
#include "core/library/LibraryQuery.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace corvane {

class AppState;
class GameTableHeader;
class GameTableOptions;
class GameTableView;
class Settings;

// The library's games as the browser lists them: the column header over the
// games table, sorted as the header asks, with a footer counting them. Rows
// follow the library, the analysis queue and the user's accounts.
class LibraryGamesTable : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryGamesTable(AppState& appState, QWidget* parent = nullptr);
    ~LibraryGamesTable() override;

    GameTableHeader* header() const { return header_; }
    GameTableView* view() const { return view_; }

    void refresh();
    // In place of its own count, which it then no longer writes.
    void setFooter(QWidget* footer);
    // Shown under the header instead of the rows (and footer) while `shown`.
    void setEmptyStateView(QWidget* view);
    void showEmptyState(bool shown);
    bool showsEmptyState() const { return emptyState_ && !emptyState_->isHidden(); }

  private:
    AppState& appState_;
    std::unique_ptr<Settings> fallbackSettings_;
    GameTableOptions* options_ = nullptr;
    GameTableHeader* header_ = nullptr;
    GameTableView* view_ = nullptr;
    QPointer<QLabel> footer_;
    QPointer<QWidget> emptyState_;
    std::optional<LibraryQuery::Sort> sort_;
    qint64 revision_ = 0;
};

} // namespace corvane
