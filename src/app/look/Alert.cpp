#include "app/look/Alert.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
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

QLineEdit* addAlertField(QMessageBox* alert, const QString& objectName, const QString& text, QSize size) {
    auto* field = new QLineEdit(text, alert);
    field->setObjectName(objectName);
    field->setFixedSize(size);
    field->selectAll();
    auto* grid = qobject_cast<QGridLayout*>(alert->layout());
    auto* buttons = alert->findChild<QDialogButtonBox*>();
    const int at = grid && buttons ? grid->indexOf(buttons) : -1;
    if (at < 0) {
        if (grid)
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount());
    } else {
        // The buttons move down one row to make room under the texts.
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(buttons);
        grid->addWidget(field, row, 1, 1, std::max(1, grid->columnCount() - 1), Qt::AlignLeft);
        grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
    }
    field->setFocus();
    return field;
}

} // namespace corvane
