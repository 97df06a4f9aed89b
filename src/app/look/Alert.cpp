#include "app/look/Alert.h"

#include "app/look/MessageWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// The message box hands the keyboard to its default button as it shows; the
// field takes it back once the box is up, so typing goes where the user looks.
class FieldFocusOnShow : public QObject {
  public:
    FieldFocusOnShow(QLineEdit* field, QMessageBox* alert) : QObject(field), field_(field) {
        alert->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this,
                [field = QPointer<QLineEdit>(field_)] {
                    if (field && field->isVisible()) {
                        field->activateWindow();
                        field->setFocus(Qt::OtherFocusReason);
                    }
                },
                Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

  private:
    QLineEdit* field_;
};

// A label's width with each of its lines on one.
int oneLineWidth(QLabel* label) {
    if (!label || label->text().isEmpty())
        return 0;
    const bool wrapped = label->wordWrap();
    label->setWordWrap(false);
    const int width = label->sizeHint().width();
    label->setWordWrap(wrapped);
    return width;
}

// The widest an alert's text column may be on its screen: the alert never
// outgrows the width QMessageBox holds it to there, its icon and margins beside.
int widestTextColumn(const QMessageBox* alert) {
    const QScreen* screen = alert->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    int beside = 0;
    if (const QLayout* layout = alert->layout()) {
        const QMargins margins = layout->contentsMargins();
        beside = margins.left() + margins.right();
        const auto* grid = qobject_cast<const QGridLayout*>(layout);
        const int spacing = grid ? std::max(0, grid->horizontalSpacing()) : 0;
        if (auto* icon = alert->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            if (!icon->pixmap().isNull())
                beside += icon->sizeHint().width() + spacing;
    }
    return std::min(alertWidestTitleRoom, boxLimit - beside);
}

// QMessageBox leaves its title 50 pixels beside the text, where a window
// manager draws it in bold next to its buttons and cuts it, and a least width
// given to its text would keep the text on one line, cut at that width. As
// the alert shows, so that a title or a text set late counts too, its text
// column is made as wide as its title's room, or as its texts on one line up
// to the widest column: a text wider than that passes the width past which
// QMessageBox wraps it, and a title past it wraps in the text.
class TitleRoomOnShow : public QObject {
  public:
    static constexpr const char* name = "corvane.alert.titleRoom";
    explicit TitleRoomOnShow(QMessageBox* alert) : QObject(alert), alert_(alert) {
        setObjectName(QLatin1String(name));
        alert->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == alert_ && event->type() == QEvent::Show)
            if (auto* text = alert_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                auto* more = alert_->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                const int widest = widestTextColumn(alert_);
                const int texts = std::min(std::max(oneLineWidth(text), oneLineWidth(more)), widest);
                text->setMinimumWidth(
                    std::min(std::max(alertTitleRoom(alert_->windowTitle()), texts), widest));
            }
        return QObject::eventFilter(watched, event);
    }

  private:
    QMessageBox* alert_;
};

} // namespace

int alertTitleRoom(const QString& title) {
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    return std::min(QFontMetrics(bold).horizontalAdvance(title) + alertFrameRoom, alertWidestTitleRoom);
}

void fitAlertTitle(QMessageBox* alert) {
    if (!alert->findChild<QObject*>(QLatin1String(TitleRoomOnShow::name), Qt::FindDirectChildrenOnly))
        new TitleRoomOnShow(alert);
}

QMessageBox* makeAlert(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& message) {
    // A parent nobody sees would hide the alert with it.
    QWidget* owner = messageWindow(parent);
    auto* alert =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, owner ? owner : parent);
    alert->setObjectName(objectName);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertTitle(alert);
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
    new FieldFocusOnShow(field, alert);
    return field;
}

namespace {

// The request's alert and its buttons in the request's order.
std::pair<QMessageBox*, QList<QPushButton*>> makeAlertWithButtons(QWidget* parent,
                                                                  const AlertRequest& request) {
    QMessageBox* alert = makeAlert(parent, request.objectName, request.message, request.informativeText);
    if (!request.warning)
        alert->setIcon(QMessageBox::NoIcon);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < request.buttons.size(); ++i)
        buttons << alert->addButton(request.buttons[i], i + 1 == request.buttons.size()
                                                            ? QMessageBox::RejectRole
                                                            : QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) {
        alert->setDefaultButton(buttons.first());
        alert->setEscapeButton(buttons.last());
    }
    if (request.field) {
        QLineEdit* field = addAlertField(alert, request.objectName + QStringLiteral(".field"),
                                         request.field->text, request.field->size);
        field->setPlaceholderText(request.field->placeholder);
    }
    return {alert, buttons};
}

} // namespace

QMessageBox* makeAlert(QWidget* parent, const AlertRequest& request) {
    return makeAlertWithButtons(parent, request).first;
}

AlertAnswer runAlert(QWidget* parent, const AlertRequest& request) {
    const auto [made, buttons] = makeAlertWithButtons(parent, request);
    QPointer<QMessageBox> alert = made;
    // A dialog that deletes itself on close is gone when its loop returns, its answer with it.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->exec();
    // Closed by the window system, it may be gone already: no button.
    if (!alert)
        return {};
    auto* field = alert->findChild<QLineEdit*>(request.objectName + QStringLiteral(".field"));
    const AlertAnswer answer{int(buttons.indexOf(qobject_cast<QPushButton*>(alert->clickedButton()))),
                             field ? field->text() : QString()};
    alert->deleteLater();
    return answer;
}

} // namespace corvane
