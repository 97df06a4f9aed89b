#include "app/widgets/WrappingLabel.h"

#include <algorithm>

namespace corvane {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const {
    const QSize guess = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int oneLine = heightForWidth(QWIDGETSIZE_MAX);
    int width = std::max(guess.width(), fontMetrics().horizontalAdvance(text()) + margins.left() +
                                            margins.right() + 2 * indent());
    // The wrapping measure may want a few pixels more than the advance.
    for (int extra = 0; extra < 32 && heightForWidth(width) > oneLine; ++extra)
        ++width;
    return {width, oneLine};
}

} // namespace corvane
