#pragma once

#include <QLabel>

namespace corvane {

// A word-wrapped label that asks for its whole text on one line. QLabel's
// own hint for wrapped text is a narrower guess, so beside a stretch it would
// wrap with room to spare.
class WrappingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

} // namespace corvane
