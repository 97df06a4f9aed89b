#pragma once

#include "app/tables/GameTableRow.h"
#include "app/tables/NativeGameTable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QStyleOptionViewItem;

namespace corvane {

class AppTooltips;

// The games table of the library browser: the native table, and under it,
// when the caller gives one, a divider and a footer. The header is the
// caller's to place above it.
class GameTableView : public QWidget {
    Q_OBJECT
  public:
    explicit GameTableView(const QString& accessibilityIdentifier = {}, QWidget* parent = nullptr);

    NativeGameTable* table() const { return table_; }

    // nullptr: the table alone. The view owns the footer.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return footer_; }
    // Shown only with a footer.
    QFrame* divider() const { return divider_; }

    // Rows drawn as `GameTableRow`s from what `rowInput` says of each game,
    // following `options` (columns, density) at once. Tooltips of the painted
    // cells obey `tooltips` when given.
    using RowInput = std::function<GameTableRowInput(const DisplayableGame&)>;
    void showGameRows(RowInput rowInput, GameTableOptions& options, AppTooltips* tooltips = nullptr);

    // The texts a shown row draws in `column`, as drawn: what a reader of the screen reads.
    QStringList shownTexts(int row, GameTableColumns::Column column);
    struct DrawnText {
        GameTableColumns::Column column;
        QString text;
        // Where it is drawn, in the viewport's coordinates.
        QRect box;
    };
    // Every text a shown row draws, as drawn, and where.
    std::vector<DrawnText> drawnTexts(int row);
    // Whether the rows show the column now: an optional one turned on may
    // give way in a narrow table.
    bool showsColumn(GameTableColumns::Column column) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const DisplayableGame& game);

    NativeGameTable* table_ = nullptr;
    QFrame* divider_ = nullptr;
    QPointer<QWidget> footer_;
    RowInput rowInput_;
    QPointer<GameTableOptions> options_;
    QPointer<AppTooltips> tooltips_;
    RowPaintCache paintCache_;
};

} // namespace corvane
