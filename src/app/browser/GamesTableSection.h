#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/tables/GameTableModel.h"
#include "app/tables/NativeGameTable.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppState;
class BrowserDivider;
class GamePreviewPane;
class LibraryGamesTable;
class Settings;

// The games browser's centre: a column of the browser's bars, the search
// row, the column header with the table (or the empty state) and the
// panels under it; beside it, while exactly one game is selected and
// "parties.apercuVisible" holds, the preview pane of that game.
class GamesTableSection : public QWidget {
    Q_OBJECT
  public:
    GamesTableSection(AppState& appState, AllGamesBrowserViewModel& vm, QWidget* parent = nullptr);
    ~GamesTableSection() override;

    // Above the search row, in the order added.
    void addTopBar(QWidget* bar);
    // Under the table.
    void addBottomPanel(QWidget* panel);

    // `fromTop`: another filter or order, shown from its first row.
    void setItems(UnifiedGameList items, bool fromTop = false);
    // The row menu of a right click; nullptr: no menu.
    void setMenuProvider(std::function<QMenu*(const UnifiedGameItem&)> provider);
    // What a drag of rows carries.
    void
    setPasteboardItem(std::function<std::unique_ptr<QMimeData>(const QList<const UnifiedGameItem*>&)> item);

    LibraryGamesTable& table() const { return *table_; }
    GamePreviewPane& preview() const { return *preview_; }
    BrowserDivider& divider() const { return *divider_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearSearchButton() const { return clearSearch_; }
    // Shows the preview of the selected game, when there is one to show.
    void refreshPreview();

  signals:
    void itemActivated(const corvane::UnifiedGameItem& item);
    void selectedIDsChanged(const QSet<QString>& ids);

  private:
    QWidget* searchRow();

    AppState& appState_;
    AllGamesBrowserViewModel& vm_;
    std::unique_ptr<Settings> fallbackSettings_;
    Settings* settings_ = nullptr;
    QVBoxLayout* top_ = nullptr;
    QVBoxLayout* bottom_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    LibraryGamesTable* table_ = nullptr;
    BrowserDivider* divider_ = nullptr;
    GamePreviewPane* preview_ = nullptr;
};

} // namespace corvane
