#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/GamesTableRows.h"
#include "app/tables/GameTableModel.h"

#include <QPointer>
#include <QWidget>

#include <QIcon>

#include <array>
#include <memory>

class QLabel;

namespace corvane {

class AppState;
class GameTableHeader;
class GameTableOptions;
class GameTableView;
class Settings;

// The games browser's rows under their column header, in the order the
// header asks of the browser's model, with a footer under them. Rows follow
// the analysis queue, the stored analyses, the user's accounts and the tags.
class LibraryGamesTable : public QWidget {
    Q_OBJECT
  public:
    LibraryGamesTable(AppState& appState, AllGamesBrowserViewModel& vm, QWidget* parent = nullptr);
    ~LibraryGamesTable() override;

    GameTableHeader* header() const { return header_; }
    GameTableView* view() const { return view_; }

    // The rows of the place; the list is referred to, not copied. `fromTop`:
    // another filter or order, shown from its first row.
    void setItems(UnifiedGameList items, bool fromTop = false);
    const UnifiedGameList& items() const { return items_; }
    // Hands the rows again when their stamp moved (analyses, tags).
    void refresh(bool fromTop = false);
    // The browser's selection, shown without being reported back.
    void setSelectedIDs(const QSet<QString>& ids);
    qint64 revision() const { return revision_; }
    // In place of its own count, which it then no longer writes.
    void setFooter(QWidget* footer);
    // Shown under the header instead of the rows (and footer) while `shown`.
    void setEmptyStateView(QWidget* view);
    void showEmptyState(bool shown);
    bool showsEmptyState() const { return emptyState_ && !emptyState_->isHidden(); }

  private:
    RowAnalysisSources sources() const;
    // Drawn once per kind, again when the scheme or the scale changes.
    const QIcon& sourceBadge(UnifiedGameItem::SourceKind kind);

    AppState& appState_;
    AllGamesBrowserViewModel& vm_;
    std::unique_ptr<Settings> fallbackSettings_;
    GameTableOptions* options_ = nullptr;
    GameTableHeader* header_ = nullptr;
    GameTableView* view_ = nullptr;
    QPointer<QLabel> footer_;
    QPointer<QWidget> emptyState_;
    UnifiedGameList items_;
    // The list as the table reads it; none before the first list.
    GameRowsPtr rows_;
    TableRevisionCache revisionCache_;
    qint64 tagsChange_ = 0;
    qint64 revision_ = 0;
    struct Badge {
        QIcon icon;
        QRgb color = 0;
        qreal ratio = 0;
    };
    std::array<Badge, 3> badges_;
};

} // namespace corvane
