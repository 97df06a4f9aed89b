#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QMessageBox;
class QWidget;

namespace corvane {

// What a window manager's frame takes beside an alert's title: its buttons
// and padding. Past the widest room the title wraps in the alert's text.
inline constexpr int alertFrameRoom = 120;
inline constexpr int alertWidestTitleRoom = 560;
// The width an alert's text column keeps so that its frame shows `title` whole.
int alertTitleRoom(const QString& title);
// Widens the alert, as it shows, to its title's room; makeAlert does it.
void fitAlertTitle(QMessageBox* alert);

// A warning alert with the title as its text and `message` below, both
// plain; it deletes itself once closed. The caller adds the buttons.
QMessageBox* makeAlert(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& message);

// A text field of that size under the alert's texts, above its buttons,
// holding `text` selected and taking the focus. Return presses the default button.
QLineEdit* addAlertField(QMessageBox* alert, const QString& objectName, const QString& text, QSize size);

// A modal question a screen model asks through its view: its buttons left to
// right, the first the default and the last the escape; an optional text field.
struct AlertRequest {
    struct Field {
        QString text;
        QString placeholder;
        QSize size;
    };
    QString objectName;
    QString message;
    QString informativeText;
    std::optional<Field> field;
    QStringList buttons;
    bool warning = false;
};
struct AlertAnswer {
    // -1 when closed without a button.
    int button = -1;
    QString text; // the field's, when there is one
    bool accepted() const { return button == 0; }
};
using AlertRunner = std::function<AlertAnswer(const AlertRequest&)>;

// The request's alert, not yet shown; its field is named "<objectName>.field".
QMessageBox* makeAlert(QWidget* parent, const AlertRequest& request);
// Asks it application-modal and waits for the answer.
AlertAnswer runAlert(QWidget* parent, const AlertRequest& request);

} // namespace corvane
