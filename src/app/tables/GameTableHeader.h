#pragma once

#include "core/library/LibraryQuery.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

class AppTooltips;
class GameTableOptions;

// The column titles above a game table, aligned with its rows. The sort lives
// with the caller, mirrored here both ways: `setSort` shows the caller's, and a
// click writes the new one and reports it through `sortChanged`.
class GameTableHeader : public QWidget {
    Q_OBJECT
  public:
    struct Title {
        QString text; // upper-cased
        std::optional<LibraryQuery::SortKey> key;
        bool active = false;
        // Only for the active column.
        bool chevronUp = false;
        QRect rect; // the whole clickable frame
    };

    GameTableHeader(GameTableOptions& options, QWidget* parent = nullptr);

    const std::optional<LibraryQuery::Sort>& sort() const { return sort_; }
    void setSort(const std::optional<LibraryQuery::Sort>& sort);

    // The sort a click on a column of `key` asks for.
    static LibraryQuery::Sort toggled(const std::optional<LibraryQuery::Sort>& sort,
                                      LibraryQuery::SortKey key);

    // The shown titles at the current width.
    std::vector<Title> titles() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void sortChanged(const corvane::LibraryQuery::Sort& sort);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointer<GameTableOptions> options_;
    std::optional<LibraryQuery::Sort> sort_;
};

} // namespace corvane
