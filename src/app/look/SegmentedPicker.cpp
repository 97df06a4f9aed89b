/*
 * Lays out one checkable button per label and lets an exclusive button group hold the choice, each
 * button's id being its place in the label list. A click leaves as picked; setSelected changes the
 * choice without it.
 */
#include "app/look/SegmentedPicker.h"

#include "app/look/AppStyle.h"

#include <QHBoxLayout>

namespace corvane {

SegmentedPicker::SegmentedPicker(const QStringList& labels, QWidget* parent, Widths widths)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new QPushButton(labels[i], this);
        segment->setCheckable(true);
        AppStyle::markSegment(segment);
        segment->setAutoDefault(false);
        group_->addButton(segment, i);
        // Equal stretch shares the width; with 0 the segments stay as wide as their texts and the
        // stretch added below takes the rest.
        row->addWidget(segment, widths == Widths::even ? 1 : 0);
    }
    if (widths == Widths::natural)
        row->addStretch();
    // idClicked answers clicks, not setChecked, so setSelected causes no echo.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::picked);
}

QPushButton* SegmentedPicker::segment(int index) const {
    return static_cast<QPushButton*>(group_->button(index));
}

void SegmentedPicker::setSelected(int index) {
    // An index with no button, such as -1, clears the choice.
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked unless told otherwise.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(false);
    group_->setExclusive(true);
}

void SegmentedPicker::setSegmentFont(const QFont& font) {
    for (QAbstractButton* button : group_->buttons())
        button->setFont(font);
}

void SegmentedPicker::setSegmentFocusPolicy(Qt::FocusPolicy policy) {
    for (QAbstractButton* button : group_->buttons())
        button->setFocusPolicy(policy);
}

} // namespace corvane
