#pragma once

#include <QSize>
#include <QString>

class QLineEdit;
class QMessageBox;
class QWidget;

namespace corvane {

// A warning alert with the title as its text and `message` below, both
// plain; it deletes itself once closed. The caller adds the buttons.
QMessageBox* makeAlert(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& message);

// A text field of that size under the alert's texts, above its buttons,
// holding `text` selected and taking the focus. Return presses the default button.
QLineEdit* addAlertField(QMessageBox* alert, const QString& objectName, const QString& text, QSize size);

} // namespace corvane
