/*
 * Fills a window titled Corvane, 1100 by 760 at first, with one centred label as its central
 * widget.
 */
#include "app/shell/MainWindow.h"

#include <QLabel>

namespace corvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Corvane");
    auto* placeholder = new QLabel(QStringLiteral("Corvane"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(1100, 760);
}

} // namespace corvane
