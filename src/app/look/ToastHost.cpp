#include "app/look/ToastHost.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToastCenter.h"
#include "app/look/Typography.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QTextLayout>

#include <vector>

namespace corvane {

// The card for one toast: symbol and message, as many lines as the message needs.
class ToastView : public QWidget {
  public:
    static constexpr int minWidth = 200;
    static constexpr int maxWidth = 400;
    static constexpr int paddingH = 12;
    static constexpr int paddingV = 8;
    static constexpr int spacing = 8;

    ToastView(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("corvane.toast"));
        setCursor(Qt::PointingHandCursor);
    }

    void setToast(const Toast& toast) {
        toast_ = toast;
        setAccessibleName(toast.message);
        setAccessibleDescription(toast.icon ? Toast::accessibilityLabel(toast.level) : QString());
        relayout();
        update();
    }

    int lineCount() const { return int(lines_.size()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = Toast::tint(toast_.level).resolve(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QColor fill = Palette::surfaceRaised.resolve(this);
        fill.setAlphaF(0.96f);
        p.fillPath(shape, fill);
        QColor stroke = tint;
        stroke.setAlphaF(0.3f);
        p.setPen(QPen(stroke, 1.0));
        p.drawPath(shape);

        int x = paddingH;
        if (toast_.icon) {
            const int side = iconSide();
            const QPixmap icon = SymbolIcons::pixmap(*toast_.icon, side, tint, devicePixelRatioF());
            p.drawPixmap(x, (height() - side) / 2, icon);
            x += side + spacing;
        }
        p.setPen(Palette::textTitle.resolve(this));
        p.setFont(Typography::medium13());
        const QFontMetrics fm(Typography::medium13());
        int y = (height() - int(lines_.size()) * fm.lineSpacing()) / 2;
        for (const QString& line : lines_) {
            p.drawText(QRect(x, y, width() - x - paddingH, fm.lineSpacing()),
                       Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    int iconSide() const { return QFontInfo(Typography::semibold15()).pixelSize() + 2; }

    void relayout() {
        const QFontMetrics fm(Typography::medium13());
        const int iconPart = toast_.icon ? iconSide() + spacing : 0;
        const int chrome = 2 * paddingH + iconPart;
        int natural = 0;
        for (const QString& line : toast_.message.split(QChar::LineSeparator))
            natural = std::max(natural, fm.horizontalAdvance(line));
        // One pixel of slack: the layout measures in fractions, the metrics in whole pixels.
        const int width = std::clamp(chrome + natural + 1, minWidth, maxWidth);
        lines_ = wrap(toast_.message, width - chrome);
        const int textHeight = std::max(1, int(lines_.size())) * fm.lineSpacing();
        const int contentHeight = std::max(toast_.icon ? iconSide() : 0, textHeight);
        resize(width, contentHeight + 2 * paddingV);
    }

    static QStringList wrap(const QString& text, int width) {
        QTextLayout layout(text, Typography::medium13());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The card grows downwards rather than cut the message.
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    Toast toast_;
    QStringList lines_;
    std::function<void()> onClick_;
};

ToastHost::ToastHost(ToastCenter& center, QWidget* overlaid) : QWidget(overlaid), center_(&center) {
    setObjectName(QStringLiteral("corvane.toastHost"));
    card_ = new ToastView(this, [this] {
        if (center_)
            center_->dismiss();
    });
    overlaid->installEventFilter(this);
    connect(&center, &ToastCenter::currentChanged, this, &ToastHost::sync);
    setGeometry(overlaid->rect());
    sync();
}

QWidget* ToastHost::card() const {
    return isVisibleTo(parentWidget()) ? card_ : nullptr;
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastHost::followSeenWindow(ToastCenter& center) {
    QObject::connect(
        &center, &ToastCenter::currentChanged, &center, [target = QPointer<ToastCenter>(&center)] {
            if (!target || !target->current())
                return;
            QWidget* window = target->window() ? target->window() : ToastCenter::seenWindow();
            if (!window || window->findChild<ToastHost*>())
                return;
            auto* main = qobject_cast<QMainWindow*>(window);
            new ToastHost(*target, main && main->centralWidget() ? main->centralWidget() : window);
        });
}

void ToastHost::sync() {
    // One card per toast: the hosts of other windows stay hidden.
    if (!center_ || !center_->current() || (center_->window() && center_->window() != window())) {
        hide();
        return;
    }
    card_->setToast(*center_->current());
    place();
    const bool wasVisible = isVisible();
    show();
    raise();
    // A replaced toast on a host already up gets no show event.
    if (wasVisible && center_->claim(window()))
        center_->cardShown();
}

void ToastHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown with its window too, when the window comes after the toast; a
    // window that comes later than the one that claimed it shows nothing.
    if (!center_ || !center_->current())
        return;
    if (center_->claim(window()))
        center_->cardShown();
    else
        hide();
}

namespace {

// What a card must not hide: what the user reads or clicks. A leaf as large
// as a board or a list's page is content a card may lie over for a moment.
bool isControl(const QWidget& w, const QSize& overlaid) {
    if (qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QLineEdit*>(&w) ||
        qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
        qobject_cast<const QAbstractSlider*>(&w) || qobject_cast<const QTabBar*>(&w) ||
        qobject_cast<const QHeaderView*>(&w))
        return true;
    if (auto* label = qobject_cast<const QLabel*>(&w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    for (const QObject* child : w.children())
        if (auto* widget = qobject_cast<const QWidget*>(child);
            widget && widget->isVisible() && !widget->isWindow())
            return false;
    return qint64(w.width()) * w.height() * 8 <= qint64(overlaid.width()) * overlaid.height();
}

} // namespace

void ToastHost::place() {
    QWidget* overlaid = parentWidget();
    std::vector<QRect> controls;
    if (overlaid)
        for (QWidget* w : overlaid->findChildren<QWidget*>()) {
            if (w == this || isAncestorOf(w) || !w->isVisible() || w->isWindow() || !isControl(*w, size()))
                continue;
            // A little air between the card and what it stands beside.
            const QRect shown =
                QRect(w->mapTo(overlaid, QPoint()), w->size()).adjusted(-4, -4, 4, 4) & rect();
            if (!shown.isEmpty())
                controls.push_back(shown);
        }
    // The top trailing corner when it is clear, else the clear place nearest to
    // it, else the one that hides the least.
    const QSize card = card_->size();
    const int step = 4;
    const int rightmost = width() - trailingInset - card.width();
    QPoint best(rightmost, topInset);
    qint64 bestCovered = -1;
    int bestDistance = 0;
    for (int y = topInset; y + card.height() <= height() - topInset || y == topInset; y += step) {
        if (bestCovered == 0 && y - topInset >= bestDistance)
            break;
        for (int x = rightmost; x >= trailingInset || x == rightmost; x -= 2 * step) {
            const int distance = (y - topInset) + (rightmost - x);
            if (bestCovered == 0 && distance >= bestDistance)
                break;
            const QRect spot(QPoint(x, y), card);
            qint64 covered = 0;
            for (const QRect& control : controls)
                if (const QRect both = spot & control; !both.isEmpty())
                    covered += qint64(both.width()) * both.height();
            if (bestCovered < 0 || covered < bestCovered ||
                (covered == bestCovered && distance < bestDistance)) {
                best = {x, y};
                bestCovered = covered;
                bestDistance = distance;
            }
        }
    }
    card_->move(best);
    // Only the card takes clicks; elsewhere they reach the widgets beneath.
    setMask(QRegion(card_->geometry()));
}

} // namespace corvane
