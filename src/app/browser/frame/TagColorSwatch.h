#pragma once

#include "core/library/TagColor.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace corvane {

class AppTooltips;

// One tag colour as a round button; its owner says whether it is the chosen
// one. The colour's French name is its accessible name, and its tooltip while
// tooltips are on.
class TagColorSwatch : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int side = 24;

    TagColorSwatch(TagColor color, bool isSelected, std::function<void()> onTap, AppTooltips* tooltips,
                   QWidget* parent = nullptr);

    TagColor color() const { return color_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TagColor color_;
    bool selected_;
    std::function<void()> onTap_;
};

} // namespace corvane
