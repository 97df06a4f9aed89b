#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/model/MoveNode.h"

#include <QAbstractButton>

#include <optional>

namespace corvane {

// A capsule button of the tree bars: an optional dot, the move label and an
// optional italic branch name. It reports the pointer entering and leaving.
class BarChip : public QAbstractButton {
    Q_OBJECT
  public:
    struct Style {
        QFont font;
        AdaptiveColor text;
        double textOpacity = 1;
        AdaptiveColor nameColor;
        AdaptiveColor fill;
        double fillOpacity = 1;
        std::optional<AdaptiveColor> dot = std::nullopt;
        int paddingH = 7;
        int paddingV = 2;
    };

    BarChip(MoveNode::Ptr node, QString label, std::optional<QString> name, Style style,
            QWidget* parent = nullptr);

    const MoveNode::Ptr& node() const { return node_; }
    const Style& style() const { return style_; }
    QString label() const { return label_; }
    // The branch name shown, none when absent or empty.
    const std::optional<QString>& name() const { return name_; }

    QSize sizeHint() const override;

  signals:
    void hoverChanged(bool hovering);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QFont nameFont() const;

    MoveNode::Ptr node_;
    QString label_;
    std::optional<QString> name_;
    Style style_;
};

} // namespace corvane
