#pragma once

#include <QAbstractButton>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <string>
#include <vector>

// What a window shows of its texts, for the suites that look at widgets.
namespace corvane::test {

// The part of a widget its ancestors leave on screen, in its own coordinates.
inline QRect shownPart(const QWidget& widget) {
    QRect shown = widget.rect();
    QPoint offset;
    for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    return shown;
}

// Where a widget's texts or its layout's items would be cut or overlap: a
// label wider than its room, a wrapped label taller than its box, a button
// below its least width, a painted text (its "shownText" property) drawn
// whole past its box, a layout given less than its least. Widgets scrolled
// out of their pane are left out.
inline std::vector<std::string> cutTexts(const QWidget& root) {
    std::vector<std::string> faults;
    // An unnamed widget is told by the nearest named one around it.
    const auto name = [](const QWidget& w, const QString& text) {
        QString where =
            w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
        if (w.objectName().isEmpty())
            for (const QWidget* up = w.parentWidget(); up; up = up->parentWidget())
                if (!up->objectName().isEmpty()) {
                    where += QStringLiteral(" in ") + up->objectName();
                    break;
                }
        return where.toStdString() + " \"" + text.toStdString() + "\"";
    };
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QRect shown = shownPart(*w);
        if (shown.isEmpty())
            continue;
        QString text;
        bool whole = true;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty() || Qt::mightBeRichText(text))
                continue;
            // A wrapped text's lines fit; its padding below may run short.
            whole = label->wordWrap()
                        ? label->heightForWidth(label->width()) - label->contentsMargins().bottom() <=
                              label->height()
                        : label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            whole = text.isEmpty() || button->minimumSizeHint().width() <= button->width();
        } else if (auto* view = qobject_cast<QGraphicsView*>(w); view && view->scene()) {
            // A chart's texts (its axes' labels, its counts) lie within what the view shows.
            const QRectF seen = view->viewportTransform()
                                    .inverted()
                                    .mapRect(QRectF(view->viewport()->rect()))
                                    .adjusted(-1, -1, 1, 1);
            for (const QGraphicsItem* item : view->scene()->items()) {
                if (!item->isVisible())
                    continue;
                QString painted;
                if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
                    painted = rich->toPlainText();
                else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
                    painted = simple->text();
                if (!painted.isEmpty() && !seen.contains(item->sceneBoundingRect()))
                    faults.push_back("cut " + name(*w, painted));
            }
        } else if (const QVariant shown = w->property("shownText"); shown.isValid()) {
            // A painted text: one it draws whole must fit; one it cuts shows "…".
            const QString painted = w->property("text").toString();
            if (shown.toString() == painted &&
                w->fontMetrics().horizontalAdvance(painted) > w->contentsRect().width())
                faults.push_back("cut " + name(*w, painted));
        }
        if (!text.isEmpty() && (!whole || shown.left() != 0 || shown.right() != w->width() - 1))
            faults.push_back("cut " + name(*w, text));
        if (QLayout* layout = w->layout(); layout && layout->minimumSize().width() > w->width())
            faults.push_back("squeezed " + name(*w, text) + " " + std::to_string(w->width()) + " < " +
                             std::to_string(layout->minimumSize().width()));
    }
    return faults;
}

} // namespace corvane::test
