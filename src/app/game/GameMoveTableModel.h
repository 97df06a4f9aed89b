#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/model/MoveNode.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

namespace corvane {

class GameSession;

// The main line of a session as numbered pairs (number, White, Black), each
// move in French notation with the class the analysis gives it: its glyph in
// the text, its colour in the foreground, its label in the tooltip.
class GameMoveTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { numberColumn, whiteColumn, blackColumn, columnCount_ };
    // The class's raw value, or nothing for a move without one.
    static constexpr int classificationRole = Qt::UserRole + 1;

    explicit GameMoveTableModel(GameSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    MoveNode::Ptr nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const MoveNode::Ptr& node) const;
    void setColorScheme(ColorScheme scheme);
    // Re-reads the tree and the annotations.
    void reload();

  private:
    GameSession& session_;
    QPointer<QObject> alive_;
    // The main line; White's first move may be missing when Black starts.
    std::vector<MoveNode::Ptr> moves_;
    bool blackStarts_ = false;
    ColorScheme scheme_ = ColorScheme::light;
    int slotOf(int row, int column) const;
};

} // namespace corvane
