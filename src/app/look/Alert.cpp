#include "app/look/Alert.h"

#include <QMessageBox>

namespace corvane {

QMessageBox* makeAlert(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& message) {
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    alert->setObjectName(objectName);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}

} // namespace corvane
