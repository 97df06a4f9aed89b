/*
 * Builds the popup that adds an online account: a platform row, a name field and two hand-painted
 * buttons that differ in the session flag they submit. The chosen platform lives in platform_,
 * kept in step with the button group by clicks and by setPlatform(). Each edit of the name
 * switches both buttons on or off, and submit() hands platform, trimmed name and flag to the
 * callback, then empties the field. The option buttons measure and paint themselves from the same
 * fonts and constants, so both sides must change together.
 */
#include "app/browser/frame/AddAccountPopover.h"

#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/BrowserDivider.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int optionPadding = 8;
constexpr int symbolSize = 16;
constexpr int symbolGap = 8;

QFont optionTitleFont() {
    return Typography::sized(12, QFont::Medium);
}

QFont optionSubtitleFont() {
    return Typography::sized(10, QFont::Normal);
}

// The name as passed on: whitespace and newlines gone at both ends only.
QString trimmedName(const QString& text) {
    return text.trimmed();
}

} // namespace

AddAccountOptionButton::AddAccountOptionButton(const QString& symbol, const QString& title,
                                               const QString& subtitle, QColor tint, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), subtitle_(subtitle), tint_(tint) {
    // The title is kept as the button's own text; sizeHint() and paintEvent() read it back through
    // text().
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only: a click on the button does not take the focus from the name field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AddAccountOptionButton::sizeHint() const {
    const QFontMetrics title(optionTitleFont());
    const QFontMetrics sub(optionSubtitleFont());
    // The wider of the two lines sets the width, as neither is wrapped or shortened when painted.
    const int textWidth = std::max(title.horizontalAdvance(text()), sub.horizontalAdvance(subtitle_));
    const int textHeight = title.height() + 2 + sub.height();
    // Around the text the width is 2 * 8 + 16 + 8 = 40. For line heights of 15 and 12 the text
    // block is 15 + 2 + 12 = 29, taller than the symbol, so the button is 16 + 29 = 45 high.
    return {2 * optionPadding + symbolSize + symbolGap + textWidth,
            2 * optionPadding + std::max(symbolSize, textHeight)};
}

void AddAccountOptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that background, symbol and both lines fade together.
    if (!isEnabled())
        p.setOpacity(0.45);
    QColor fill = tint_;
    // A pressed button doubles its tint's opacity, 0.1 becoming 0.2; the cap keeps the value
    // within what setAlphaF() accepts.
    if (isDown())
        fill.setAlphaF(std::min(1.0f, fill.alphaF() * 2));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, fill);

    const QRect inner = rect().adjusted(optionPadding, optionPadding, -optionPadding, -optionPadding);
    const QColor primary = Palette::textTitle.resolve(this);
    const QPixmap symbol = SymbolIcons::pixmap(symbol_, symbolSize, primary, devicePixelRatioF());
    // QRect::center() rounds down on even heights and the + 1 makes up for it: rows 8 to 37 have
    // their centre at 22, so the symbol covers 15 to 30 with 7 rows free on both sides.
    p.drawPixmap(inner.left(), inner.center().y() - symbolSize / 2 + 1, symbol);

    const QFontMetrics title(optionTitleFont());
    const QFontMetrics sub(optionSubtitleFont());
    const int textLeft = inner.left() + symbolSize + symbolGap;
    const int textTop = inner.center().y() - (title.height() + 2 + sub.height()) / 2 + 1;
    p.setFont(optionTitleFont());
    p.setPen(primary);
    p.drawText(QRect(textLeft, textTop, inner.right() - textLeft, title.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(optionSubtitleFont());
    p.setPen(Palette::textTertiary.resolve(this));
    p.drawText(QRect(textLeft, textTop + title.height() + 2, inner.right() - textLeft, sub.height()),
               Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    // Drawn last, over the fill. The ring is inset by 1 so that its 1.5 wide pen is not cut at the
    // edge, and its radius drops from 8 to 7 to follow the same corner.
    if (hasFocus()) {
        p.setPen(QPen(Palette::accent.resolve(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

PlatformPicker platformPickerRow(const QString& objectName, QWidget* parent) {
    QStringList names;
    // Labels go in by the order of allOnlinePlatforms, but segments are fetched by int(platform):
    // the enum's values must count from 0 in that same order, or a label would stand for another
    // platform.
    for (OnlinePlatform platform : allOnlinePlatforms)
        names << displayName(platform);
    auto* segments = new SegmentedPicker(names, parent, SegmentedPicker::Widths::even);
    segments->setObjectName(objectName);
    segments->setAccessibleName(QStringLiteral("Plateforme"));
    segments->setSegmentFocusPolicy(Qt::TabFocus);
    // The segments' ids are their platforms', by the platforms' order.
    for (OnlinePlatform platform : allOnlinePlatforms)
        segments->segment(int(platform))->setObjectName(objectName + QLatin1Char('.') + rawValue(platform));
    segments->setSelected(int(OnlinePlatform::lichess));
    return {segments, segments->group()};
}

// As a Qt::Popup the window closes on a click outside it; submit() itself does not close it.
AddAccountPopover::AddAccountPopover(OnAdd onAdd, QWidget* parent)
    : QWidget(parent, Qt::Popup), onAdd_(std::move(onAdd)) {
    setObjectName(QStringLiteral("corvane.addAccountPopover"));
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Ajouter un compte"), this);
    title->setFont(Typography::semibold(14));
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);

    const PlatformPicker platforms =
        platformPickerRow(QStringLiteral("corvane.addAccountPopover.platform"), this);
    QWidget* segments = platforms.row;
    picker_ = platforms.group;
    // The row arrives with Lichess selected; checking platform_'s button makes the display agree
    // with the member from the start.
    picker_->button(int(platform_))->setChecked(true);
    connect(picker_, &QButtonGroup::idClicked, this, [this](int id) { platform_ = OnlinePlatform(id); });
    column->addWidget(segments);

    username_ = new QLineEdit(this);
    username_->setObjectName(QStringLiteral("corvane.addAccountPopover.username"));
    username_->setPlaceholderText(QStringLiteral("Pseudo"));
    username_->setAccessibleName(QStringLiteral("Pseudo du compte en ligne"));
    connect(username_, &QLineEdit::textChanged, this, &AddAccountPopover::updateEnabled);
    column->addWidget(username_);

    column->addWidget(new BrowserDivider(Qt::Horizontal, this));

    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    // Both tints are resolved once, here, against the parent, whereas the buttons resolve their
    // text and focus colours at each paint.
    QColor saveTint = Palette::accent.resolve(parent);
    saveTint.setAlphaF(0.1);
    save_ = new AddAccountOptionButton(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Sauvegarder"),
                                       QStringLiteral("Restera au prochain démarrage"), saveTint, this);
    save_->setObjectName(QStringLiteral("corvane.addAccountPopover.save"));
    connect(save_, &QAbstractButton::clicked, this, [this] { submit(false); });
    options->addWidget(save_);
    // The desktop's secondary label colour.
    QColor sessionTint = Palette::textTertiary.resolve(parent);
    sessionTint.setAlphaF(0.08);
    sessionOnly_ = new AddAccountOptionButton(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Session uniquement"),
        QStringLiteral("Oublié au redémarrage de l'app"), sessionTint, this);
    sessionOnly_->setObjectName(QStringLiteral("corvane.addAccountPopover.sessionOnly"));
    connect(sessionOnly_, &QAbstractButton::clicked, this, [this] { submit(true); });
    options->addWidget(sessionOnly_);
    column->addLayout(options);

    // Giving the popover the focus puts the cursor straight into the name field.
    setFocusProxy(username_);
    // The empty field has sent no textChanged yet, so without this call both buttons would start
    // enabled.
    updateEnabled();
    // Comes after the last widget is added, as the height is read from the finished layout.
    resize(320, sizeHint().height());
}

void AddAccountPopover::setPlatform(OnlinePlatform platform) {
    // Set by hand because setChecked() does not emit idClicked, which reports user clicks only.
    platform_ = platform;
    picker_->button(int(platform))->setChecked(true);
}

QAbstractButton* AddAccountPopover::platformButton(OnlinePlatform platform) const {
    return picker_->button(int(platform));
}

void AddAccountPopover::submit(bool sessionOnly) {
    const QString name = trimmedName(username_->text());
    // Repeats the rule of updateEnabled(), so a blank name never reaches the callback whatever
    // calls this.
    if (name.isEmpty())
        return;
    if (onAdd_)
        onAdd_(platform_, name, sessionOnly);
    // Clearing emits textChanged, which switches both buttons off again, so a second click cannot
    // submit the same name. The platform stays chosen for the next account.
    username_->clear();
}

void AddAccountPopover::updateEnabled() {
    // "  " leaves both buttons off, " anna " switches them on and is later passed on as "anna".
    const bool enabled = !trimmedName(username_->text()).isEmpty();
    save_->setEnabled(enabled);
    sessionOnly_->setEnabled(enabled);
}

void AddAccountPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surfaceRaised.resolve(this));
    p.setPen(Palette::borderEmphasis.resolve(this));
    // A one pixel outline reaches one pixel past the rectangle's width and height; shrinking it by
    // 1 keeps the right and bottom edges inside, at x = 319 for a width of 320.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace corvane
