/*
 * Builds the shared pieces of the settings tabs: symbols that follow the palette, captions, titled
 * boxes and the scrolling page that stacks them. A page creates its sections, and rows or captions
 * given to a section land in the layout of its rounded box. Colours are resolved against the
 * widget that shows them. The box does so at every paint, while symbols and captions store the
 * result and so compute it again after a palette change.
 */
#include "app/settings/SettingsForm.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace corvane {

namespace {

// The rounded box of a section, drawn in the window's scheme.
class SectionBox : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::border.resolve(this), 1));
        painter.setBrush(Palette::surfaceRaised.resolve(this));
        // The outline is centred on its path, so a half-point inset keeps it whole: a box 100 wide
        // is traced from 0.5 to 99.5 and the stroke covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// Runs `paint` now and again after each palette change of the widget it watches.
class SymbolTint : public QObject {
  public:
    // The widget becomes the parent and deletes the tint with itself, so no caller has to keep the
    // object.
    SymbolTint(QWidget* widget, std::function<void()> paint) : QObject(widget), paint_(std::move(paint)) {
        paint_();
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            paint_();
        // The base class returns false, so the widget still gets the palette change after the
        // repaint.
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> paint_;
};

} // namespace

void setTintedSymbol(QAbstractButton* button, const QString& symbol) {
    new SymbolTint(button, [button, symbol] { button->setIcon(tintedSymbol(symbol, button)); });
}

void setTintedSymbol(QLabel* label, const QString& symbol, int size, const AdaptiveColor& tint) {
    new SymbolTint(label, [label, symbol, size, tint] {
        // `tint` is a copy held by the closure and is resolved at each run, which gives the colour
        // of the scheme then in force.
        label->setPixmap(SymbolIcons::pixmap(symbol, size, tint.resolve(label), label->devicePixelRatioF()));
    });
}

SettingsCaption::SettingsCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Typography::regular11());
    setTextInteractionFlags(Qt::NoTextInteraction);
    recolor();
}

void SettingsCaption::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    follower_.follow(event, [this] { recolor(); });
}

void SettingsCaption::recolor() {
    setTextColor(this, Palette::textSecondary.resolve(this));
}

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QLabel(title, this);
    header->setTextFormat(Qt::PlainText);
    header->setFont(Typography::semibold12());
    header->setContentsMargins(4, 0, 0, 0);
    column->addWidget(header);
    auto* box = new SectionBox(this);
    body_ = new QVBoxLayout(box);
    body_->setContentsMargins(14, 12, 14, 12);
    body_->setSpacing(6);
    column->addWidget(box);
}

void SettingsSection::addRow(QWidget* row) {
    body_->addWidget(row);
}

void SettingsSection::addCaption(const QString& text) {
    // The layout moves the caption from the section into the box.
    body_->addWidget(new SettingsCaption(text, this));
}

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(18);
    column_->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

SettingsSection* SettingsPage::addSection(const QString& title) {
    auto* section = new SettingsSection(title);
    // The last item is the stretch that pushes the sections up, so a new one goes just before it:
    // with two sections the count is 3 and the third enters at index 2.
    column_->insertWidget(column_->count() - 1, section);
    return section;
}

// The row is returned without a parent, for the caller to place; the picker moves into it and is
// deleted with it.
QWidget* labelledPicker(const QString& label, SegmentedPicker* picker) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(picker);
    picker->setAccessibleName(label);
    return row;
}

} // namespace corvane
