#pragma once

#include "app/look/PaletteFollower.h"
#include "core/model/GameDocument.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListView;
class QToolButton;

namespace corvane {

// The games of a file, in file order, one row each.
class GamePickerModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { numberRole = Qt::UserRole + 1, playersRole, dateRole, resultRole };

    explicit GamePickerModel(std::vector<std::shared_ptr<GameDocument>> documents, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const std::shared_ptr<GameDocument>& document(int row) const { return documents_.at(size_t(row)); }

    // The PGN date text as written; an unknown date gives nothing.
    static QString dateText(const GameTags& tags);

  private:
    std::vector<std::shared_ptr<GameDocument>> documents_;
};

// Paints a row: its number, "White vs Black", the date and result, a chevron,
// and under every row but the last a separator starting under the players.
class GamePickerDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int horizontalMargin = 16;
    static constexpr int verticalMargin = 10;
    static constexpr int numberWidth = 28;
    static constexpr int spacing = 12;
    static constexpr int separatorIndent = horizontalMargin + numberWidth + spacing;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static bool hasSeparatorBelow(const QModelIndex& index);
};

// Asks which game of a file to open. A click on a row, or Return on the row
// the arrows chose, hands its document to `onSelect`; the sheet never closes
// itself on a pick, its presenter decides. The close button and Escape close
// it. Window-modal, fixed size, in the scheme of the window it opens over.
class GamePickerSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 400;

    GamePickerSheet(std::vector<std::shared_ptr<GameDocument>> documents,
                    std::function<void(const std::shared_ptr<GameDocument>&)> onSelect,
                    QWidget* parent = nullptr);

    GamePickerModel& model() const { return *model_; }
    QListView* list() const { return list_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* titleLabel() const { return title_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyScheme();

    PaletteFollower paletteFollower_;
    GamePickerModel* model_;
    QLabel* title_;
    QToolButton* close_;
    QWidget* titleBar_;
    QWidget* divider_;
    QListView* list_;
    std::function<void(const std::shared_ptr<GameDocument>&)> onSelect_;
};

} // namespace corvane
