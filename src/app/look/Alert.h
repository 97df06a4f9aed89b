#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace corvane {

// A warning alert with the title as its text and `message` below, both
// plain; it deletes itself once closed. The caller adds the buttons.
QMessageBox* makeAlert(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& message);

} // namespace corvane
