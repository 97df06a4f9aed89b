#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/movelist/BarChip.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace corvane {

class AppTooltips;
class GameViewModel;

// The common frame of the thin strips that show the move tree around the
// current move: fixed height, rebuilt from the view model on every change,
// transparent while there is nothing to show.
class TreeBar : public QWidget {
    Q_OBJECT
  public:
    using OnSelect = std::function<void(const MoveNode::Ptr&)>;

    void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }
    void setTooltips(AppTooltips* tooltips);
    // Whether the strip shows anything; an empty one is a transparent fill.
    bool isDrawn() const { return content_ != nullptr; }
    // The chips of the last build, in order.
    QList<BarChip*> chips() const;
    void rebuild();

  protected:
    TreeBar(GameViewModel& vm, int height, QWidget* parent);

    // Fills the content's row; false leaves the strip empty.
    virtual bool build(QWidget* content, QHBoxLayout* row) = 0;

    // A horizontal strip without scroll bars holding `widgets` at spacing 4.
    QWidget* scrollingRow(QWidget* content, const QList<QWidget*>& widgets, int padding = 0);
    // A chip that follows the hover rule and reports clicks to `onClick`.
    BarChip* makeChip(const MoveNode::Ptr& node, std::optional<QString> name, BarChip::Style style,
                      std::function<void()> onClick);
    QString labelOf(const MoveNode::Ptr& node) const;
    void giveTooltip(QWidget* widget, const QString& text);
    void select(const MoveNode::Ptr& node);

    // The background while drawn, and whether a divider runs along the bottom.
    std::optional<AdaptiveColor> fill_;
    double fillOpacity_ = 1;
    bool divider_ = false;
    QPointer<GameViewModel> vm_;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Rebuilds once the current event is handled: a chip's own handler may be running.
    void rebuildSoon();

    QWidget* content_ = nullptr;
    QPointer<AppTooltips> tooltips_;
    OnSelect onSelect_;
    bool queued_ = false;
};

} // namespace corvane
