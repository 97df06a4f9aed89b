/*
 * Shows a title with a line of text below it, both centred in the available space.
 */
#include "app/widgets/PlaceholderView.h"

#include "app/look/Typography.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace corvane {

PlaceholderView::PlaceholderView(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the texts in
    // the middle.
    layout->addStretch();
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("corvane.placeholder.title"));
    heading->setFont(Typography::bold18());
    heading->setAlignment(Qt::AlignCenter);
    // Plain text shows any markup in the string literally.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto* line = new QLabel(subtitle, this);
    line->setFont(Typography::regular13());
    line->setAlignment(Qt::AlignCenter);
    line->setTextFormat(Qt::PlainText);
    // Lets a long subtitle break over several lines instead of widening the view.
    line->setWordWrap(true);
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(line);
    layout->addStretch();
}

} // namespace corvane
