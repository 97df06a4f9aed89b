#include "app/look/FocusMarks.h"

#include "app/look/Palette.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace corvane {

namespace {

const char* const excludedProperty = "corvane.noFocusMark";

// Drawn over the window, never under the pointer; the mask keeps it to the
// ring, so the controls beneath repaint as if it were not there.
class FocusRing : public QWidget {
  public:
    explicit FocusRing(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("corvane.focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoChildEventsForParent);
        setFocusPolicy(Qt::NoFocus);
    }

    void setColor(const QColor& color) {
        if (color_ == color)
            return;
        color_ = color;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal half = FocusMarks::width / 2.0;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
        painter.strokePath(path, QPen(color_, FocusMarks::width));
    }

  private:
    QColor color_;
};

bool isTextInput(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

} // namespace

FocusMarks::FocusMarks(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

FocusMarks::~FocusMarks() {
    qApp->removeEventFilter(this);
    delete ring_.data();
}

void FocusMarks::exclude(QWidget* widget) {
    widget->setProperty(excludedProperty, true);
}

QWidget* FocusMarks::markedWidget() const {
    return ring_ && ring_->isVisible() ? target_.data() : nullptr;
}

QWidget* FocusMarks::ring() const {
    return ring_ && ring_->isVisible() ? ring_.data() : nullptr;
}

bool FocusMarks::takesMark(const QWidget* widget) {
    // A window that holds the keyboard itself (a sheet taking the keys) is no control to ring.
    if (widget->isWindow())
        return false;
    // A popover is a popup too, and its buttons need the ring as much as a
    // window's (the style marks a focused button as it marks the default one);
    // a menu or a drop-down list shows its choice by its highlight.
    const QWidget* window = widget->window();
    const Qt::WindowType type = window->windowType();
    if (type == Qt::ToolTip)
        return false;
    if (type == Qt::Popup &&
        (qobject_cast<const QMenu*>(window) || qobject_cast<const QAbstractItemView*>(widget)))
        return false;
    if (widget->property(excludedProperty).toBool() || qobject_cast<const QMenuBar*>(widget))
        return false;
    return !isTextInput(widget);
}

bool FocusMarks::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!keyboard_) {
            keyboard_ = true;
            follow(QApplication::focusWidget());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (keyboard_) {
            keyboard_ = false;
            follow(nullptr);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // The ring follows its control, and the control follows whatever holds it.
        if (target_ && watched != ring_ && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == target_ || widget->isAncestorOf(target_))
                place();
        }
        break;
    default:
        break;
    }
    return false;
}

void FocusMarks::follow(QWidget* focus) {
    target_ = keyboard_ && focus && takesMark(focus) ? focus : nullptr;
    place();
}

void FocusMarks::place() {
    QWidget* target = target_;
    if (!target || !target->isVisible()) {
        if (ring_)
            ring_->hide();
        return;
    }
    QWidget* window = target->window();
    // The part of the control its holders leave on screen, in the window's coordinates.
    QRect shown(target->mapTo(window, QPoint(0, 0)), target->size());
    for (QWidget* holder = target->parentWidget(); holder && holder != window;
         holder = holder->parentWidget())
        shown &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
    const QRect outer = shown.adjusted(-outset, -outset, outset, outset) & window->rect();
    if (outer.width() <= 2 * width || outer.height() <= 2 * width) {
        if (ring_)
            ring_->hide();
        return;
    }
    if (!ring_ || ring_->parentWidget() != window) {
        delete ring_.data();
        ring_ = new FocusRing(window);
    }
    auto* ring = static_cast<FocusRing*>(ring_.data());
    ring->setColor(Palette::accent.resolve(target));
    ring->setGeometry(outer);
    const QRect local(QPoint(0, 0), outer.size());
    // Room inside the band for the rounded corners and their antialiasing.
    const int band = width + 2;
    ring->setMask(QRegion(local) - QRegion(local.adjusted(band, band, -band, -band)));
    ring->raise();
    ring->show();
}

} // namespace corvane
