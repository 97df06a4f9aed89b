#pragma once

#include <QButtonGroup>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace corvane {

// The segmented control of every screen: adjoining exclusive buttons, the
// chosen one filled with the accent by the application's style. A value
// outside the choices shows none checked; only the user's clicks are reported.
class SegmentedPicker : public QWidget {
    Q_OBJECT
  public:
    // Each segment as wide as its text, or all sharing the control's width.
    enum class Widths { natural, even };

    explicit SegmentedPicker(const QStringList& labels, QWidget* parent = nullptr,
                             Widths widths = Widths::natural);
    int selected() const { return group_->checkedId(); }
    // -1 checks none.
    void setSelected(int index);
    QPushButton* segment(int index) const;
    int count() const { return int(group_->buttons().size()); }
    QButtonGroup* group() const { return group_; }
    // On every segment.
    void setSegmentFont(const QFont& font);
    void setSegmentFocusPolicy(Qt::FocusPolicy policy);

  signals:
    void picked(int index);

  private:
    QButtonGroup* group_ = nullptr;
};

} // namespace corvane
