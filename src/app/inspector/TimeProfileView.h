#pragma once

#include "core/model/MoveNode.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;

namespace corvane {

class GameDocument;

// One row per main-line move: its number, SAN, share of the longest think
// time and that time as text. Rows are read on demand from the document.
class TimeProfileModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        NumberTextRole = Qt::UserRole + 1,
        SanRole,
        FractionRole,
        TimeTextRole,
        TimeKnownRole,
        CurrentRole,
        WhiteMoveRole,
    };
    static inline const QString noTime = QStringLiteral("—");

    // The bar scale: the longest known think time, at least a second.
    static double scaleMaximum(const std::vector<std::optional<double>>& spent);
    // Share of the scale, kept visible (at least 0.02) and never past full.
    static double fraction(std::optional<double> spent, double maximum);

    explicit TimeProfileModel(QObject* parent = nullptr);

    void setGame(const GameDocument* document, MoveNode::Ptr current);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    double maximum() const { return maximum_; }

  private:
    QPointer<const GameDocument> document_;
    std::vector<MoveNode::Ptr> line_;
    std::vector<std::optional<double>> spent_;
    QUuid current_;
    double maximum_ = 1;
};

// The "Profil de temps" section: heading, then the rows; a click on a row
// selects its ply.
class TimeProfileView : public QWidget {
    Q_OBJECT
  public:
    explicit TimeProfileView(QWidget* parent = nullptr);

    void setGame(const GameDocument* document, MoveNode::Ptr current);
    void setOnSelectMove(std::function<void(int)> onSelect) { onSelect_ = std::move(onSelect); }
    TimeProfileModel& model() const { return *model_; }
    QListView& list() const { return *list_; }

  private:
    TimeProfileModel* model_;
    QListView* list_;
    std::function<void(int)> onSelect_;
};

} // namespace corvane
