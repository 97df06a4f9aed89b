#pragma once

#include "app/tables/GameRowDelegate.h"
#include "app/tables/GameTableModel.h"
#include "core/library/DisplayableGame.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <limits>
#include <vector>

class QMenu;

namespace corvane {

class RowMenuTableView;

// The table of every game list: one column without header, rows painted by
// the caller's row painter with a 2-pixel gap, multiple or empty selection
// kept in step with the caller's set of ids both ways, drags that copy, and a
// context menu per row. It reloads its rows only when the caller says they
// changed (the ordered ids, `revision`, or a shown row's revision) and keeps
// the scroll position across a reload, except for a new list. While a row menu
// is open it shows nothing new; one refresh with the latest contents follows
// the menu's close.
class NativeGameTable : public QWidget {
    Q_OBJECT
  public:
    // What the caller shows, handed over whole on every change.
    struct Contents {
        // In display order, no two with the same id.
        std::vector<DisplayableGamePtr> items;
        // The items' ids in the same order, when the caller keeps them; else read from the items.
        std::shared_ptr<const std::vector<QString>> ids;
        // In place of `items` and `ids`: rows made as the table reads them.
        GameRowsPtr rows;
        QSet<QString> selectedIDs;
        // Per-row change counters chosen by the caller.
        QHash<QString, qint64> rowRevisions;
        // Table-wide change counter chosen by the caller.
        qint64 revision = std::numeric_limits<qint64>::min();
        // A new list rather than a change of the one shown (another filter or
        // order): it is shown from its first row.
        bool fromTop = false;
    };

    // A new menu for a row, which the table then owns; nullptr: no menu.
    using MenuProvider = std::function<QMenu*(const DisplayableGame&)>;

    // `accessibilityIdentifier` names the table view (its object name).
    explicit NativeGameTable(const QString& accessibilityIdentifier = {}, QWidget* parent = nullptr);
    ~NativeGameTable() override;

    void setContents(Contents contents);

    void setRowPainter(GameRowDelegate::RowPainter painter);
    // The height of a row's painting, the gap not included.
    void setRowHeight(int height);
    void setPasteboardItem(GameTableModel::PasteboardItem pasteboardItem);
    void setMenuProvider(MenuProvider provider);

    // The caller's selection as last given or last reported.
    const QSet<QString>& selectedIDs() const { return contents_.selectedIDs; }
    RowMenuTableView* view() const { return view_; }
    GameTableModel* model() const { return model_; }
    GameRowDelegate* delegate() const { return delegate_; }

  signals:
    // The user changed the selection; not sent for the table's own changes.
    void selectedIDsChanged(const QSet<QString>& ids);
    void gameDoubleClicked(const corvane::DisplayableGame& game);

  private:
    RowMenuTableView* view_ = nullptr;
    GameTableModel* model_ = nullptr;
    GameRowDelegate* delegate_ = nullptr;
    MenuProvider menuProvider_;

    Contents contents_;
    qint64 lastRevision_ = std::numeric_limits<qint64>::min();
    QHash<QString, qint64> lastRowRevisions_;
    bool syncingSelection_ = false;
    bool refreshDeferredDuringMenu_ = false;
    // Asked for by contents not shown yet; a later change of the same list keeps it.
    bool pendingFromTop_ = false;

    void refresh();
    bool shownRowRevisionsChanged(const GameRows& rows) const;
    // contents_ as rows, its ids given or read once.
    GameRowsPtr rowsOfContents() const;
    void applySelection();
    void selectionChangedInTable();
    void contextMenuClosed();
};

} // namespace corvane
