/*
 * Lets the user choose openings by ECO code for a SmartFolderEditor, which both the picker and its
 * popover hold by reference and edit in place, so the editor must outlive them. The picker shows
 * the chosen codes as chips above a button. The button raises `showOpeningsPopover`, and
 * syncPopover then builds a popover and places it on the screen. A click on a popover row toggles
 * its code, rebuilds the rows and emits selectionChanged, on which the picker rebuilds its chips.
 * Rows and chips are replaced rather than updated, and the old ones go through discardItems.
 */
#include "app/browser/sheets/SmartFolderOpeningPicker.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/MoveFlowLayout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Shared by the size hints and the paint methods, so that the measured width of a code is the
// width it is drawn with.
QFont codeFont() {
    return Typography::sized(10, QFont::Bold, true);
}

} // namespace

SheetDivider::SheetDivider(qreal opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Set on the painter, so it multiplies whatever alpha the resolved border colour already has.
    painter.setOpacity(opacity_);
    painter.fillRect(rect(), Palette::borderEmphasis.resolve(this));
}

// takeAt hands the item over, so it has to be deleted here. Deleting the item does not delete its
// widget, which still belongs to its parent, hence the separate call for the widget.
void discardItems(QLayout* layout) {
    // A clicked item may be the one going: it is deleted once its click is over.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Until the event loop deletes it, the widget is still a child of the holder and would
            // be painted among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // A stretch, like the one that ends the popover's list, has no widget, and this is all
        // that is needed to remove it.
        delete item;
    }
}

OpeningCodeChip::OpeningCodeChip(const QString& code, AppTooltips* tooltips, QWidget* parent)
    : QAbstractButton(parent), code_(code) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (tooltips)
        tooltips->give(this, QStringLiteral("Retirer cette ouverture"));
    // The button's own text is never set, as the code is painted by hand, so assistive tools need
    // the name from here.
    setAccessibleName(QStringLiteral("Retirer l'ouverture ") + code);
}

// Adds 7 of padding, the code, a gap of 4, the mark of 8 and 7 of padding: a code 30 wide gives
// 56. The result is at least 24 by 24, so that a short code still leaves enough to click.
QSize OpeningCodeChip::sizeHint() const {
    const QFontMetrics metrics(codeFont());
    const int width = 7 + metrics.horizontalAdvance(code_) + 4 + 8 + 7;
    const int height = 4 + std::max(metrics.height(), 8) + 4;
    return {std::max(width, 24), std::max(height, 24)};
}

void OpeningCodeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, Palette::accent.resolve(this));
    const QFontMetrics metrics(codeFont());
    const int textWidth = metrics.horizontalAdvance(code_);
    const int contentWidth = textWidth + 4 + 8;
    // Centres code and mark together, which matters when the chip is wider than its content. With
    // a width of 56 and a content of 42, the code starts at 7, the padding of sizeHint.
    const int left = (width() - contentWidth) / 2;
    painter.setFont(codeFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, code_);
    const QPixmap mark = SymbolIcons::pixmap(QStringLiteral("xmark"), 8, Qt::white, devicePixelRatioF());
    painter.drawPixmap(left + textWidth + 4, (height() - 8) / 2, mark);
}

// The option is moved into `opening_`, so the body must read the member and not the parameter.
OpeningPickerRow::OpeningPickerRow(SmartFolderEditor::OpeningOption opening, bool selected, QWidget* parent)
    : QAbstractButton(parent), opening_(std::move(opening)), selected_(selected) {
    // Choices are kept by ECO code, so an opening without one cannot be toggled; it is listed but
    // takes no click.
    setEnabled(!opening_.eco.isEmpty());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(opening_.eco.isEmpty() ? shownName() : opening_.eco + u' ' + shownName());
}

QString OpeningPickerRow::shownName() const {
    return opening_.name.isEmpty() ? QStringLiteral("Inconnue") : opening_.name;
}

// The tallest of the box, the name and the badge sets the height, with 6 above and below. The
// width is only a wish, since the row expands to the list's width.
QSize OpeningPickerRow::sizeHint() const {
    const QFontMetrics metrics(Typography::sized(12, QFont::Normal));
    return {300, 6 + std::max({13, metrics.height(), QFontMetrics(codeFont()).height() + 4}) + 6};
}

// Lays the row out from the left with `x` as the running edge, then sets the count against the
// right side and gives the name what remains.
void OpeningPickerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.55);
    const int mid = height() / 2;
    int x = 0;
    const QPixmap box = selected_
                            ? SymbolIcons::pixmap(QStringLiteral("checkmark.square.fill"), 13,
                                                  Palette::accent.resolve(this), devicePixelRatioF())
                            : SymbolIcons::pixmap(QStringLiteral("square"), 13,
                                                  Palette::textTertiary.resolve(this), devicePixelRatioF());
    painter.drawPixmap(x, mid - 13 / 2, box);
    x += 13 + 10;

    if (!opening_.eco.isEmpty()) {
        const QFontMetrics metrics(codeFont());
        const QRect badge(x, mid - (metrics.height() + 4) / 2, metrics.horizontalAdvance(opening_.eco) + 10,
                          metrics.height() + 4);
        QColor fill = palette().color(QPalette::PlaceholderText);
        fill.setAlphaF(0.15);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(badge), 3, 3);
        painter.fillPath(shape, fill);
        painter.setFont(codeFont());
        painter.setPen(Palette::textPrimary.resolve(this));
        painter.drawText(badge, Qt::AlignCenter, opening_.eco);
        // QRect::right() is the last pixel inside the badge, hence the 1 before the gap of 10. A
        // badge 40 wide at 23 ends at 62, and the name starts at 73.
        x = badge.right() + 1 + 10;
    }

    const QFont countFont = Typography::sized(11, QFont::Medium);
    const QString count = QLocale().toString(opening_.count);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    const QFont nameFont = Typography::sized(12, QFont::Normal);
    // With a row of 300, a count 20 wide and `x` at 73, the name gets 201 and is elided beyond
    // that. The floor of 0 covers a row too narrow for any name.
    const int nameWidth = std::max(0, width() - countWidth - 6 - x);
    painter.setFont(nameFont);
    painter.setPen(Palette::textPrimary.resolve(this));
    painter.drawText(QRect(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(nameFont).elidedText(shownName(), Qt::ElideRight, nameWidth));
    painter.setFont(countFont);
    painter.setPen(Palette::textTertiary.resolve(this));
    painter.drawText(QRect(width() - countWidth, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                     count);
}

// The search field and the list are made only when the library has openings. Otherwise `search_`
// and `listLayout_` stay null, which rebuildRows and openAt test for.
OpeningPickerPopover::OpeningPickerPopover(SmartFolderEditor& editor, QWidget* parent)
    : QDialog(parent, Qt::Popup), editor_(editor) {
    takeColorScheme(this, colorSchemeOf(parent));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    if (!editor_.availableOpenings.isEmpty()) {
        search_ = new QLineEdit(this);
        search_->setPlaceholderText(QStringLiteral("Rechercher une ouverture…"));
        // The search kept in the editor is restored before textChanged is connected, so it does
        // not run rebuildRows ahead of the list. The call that ends this branch fills the list.
        search_->setText(editor_.openingSearch);
        search_->setClearButtonEnabled(true);
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
            editor_.openingSearch = text;
            rebuildRows();
        });
        column->addWidget(search_);
        auto* scroll = new QScrollArea(this);
        scroll->setFixedSize(320, 260);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Kept visible so that the rows do not change width as the search shortens or lengthens
        // the list.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setFrameShape(QFrame::NoFrame);
        list_ = new QWidget(scroll);
        listLayout_ = new QVBoxLayout(list_);
        listLayout_->setContentsMargins(0, 0, 4, 0);
        listLayout_->setSpacing(0);
        scroll->setWidget(list_);
        column->addWidget(scroll);
        rebuildRows();
    } else {
        auto* empty = new QLabel(
            QStringLiteral(
                "Aucune ouverture détectée. Importez ou analysez des parties pour les voir apparaître ici."),
            this);
        empty->setObjectName(QStringLiteral("corvane.openingPicker.empty"));
        empty->setWordWrap(true);
        empty->setFixedWidth(260);
        empty->setFont(Typography::sized(11, QFont::Normal));
        QPalette colours = empty->palette();
        colours.setColor(QPalette::WindowText, Palette::textTertiary.resolve(parent));
        empty->setPalette(colours);
        column->addWidget(empty);
    }
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Terminé"), this);
    // Return in the search field presses this button and so closes the popover.
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [this] { hide(); });
    footer->addWidget(done_);
    column->addLayout(footer);
}

QList<OpeningPickerRow*> OpeningPickerPopover::rows() const {
    return rows_;
}

// Reads both the filter and the chosen codes from the editor, so it must run after each change to
// either.
void OpeningPickerPopover::rebuildRows() {
    if (!listLayout_)
        return;
    discardItems(listLayout_);
    rows_.clear();
    const QList<SmartFolderEditor::OpeningOption> openings = editor_.filteredOpenings();
    for (qsizetype i = 0; i < openings.size(); ++i) {
        const auto& opening = openings[i];
        const bool selected = !opening.eco.isEmpty() && editor_.criteria.ecoCodes.contains(opening.eco);
        auto* row = new OpeningPickerRow(opening, selected, list_);
        // Code and state are captured by value, because the list they come from is local and the
        // row is replaced during its own click. toggleOpening is told the state the row showed
        // when it was built.
        connect(row, &QAbstractButton::clicked, this, [this, eco = opening.eco, selected] {
            editor_.toggleOpening(eco, selected);
            rebuildRows();
            emit selectionChanged();
        });
        listLayout_->addWidget(row);
        rows_.append(row);
        // Separators go between rows only: three openings get two.
        if (i + 1 < openings.size())
            listLayout_->addWidget(new SheetDivider(0.4, list_));
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    listLayout_->addStretch(1);
}

void OpeningPickerPopover::openAt(QWidget* anchor) {
    // The appearance may have changed since it was made.
    takeColorScheme(this, colorSchemeOf(anchor));
    // The placement below uses width() and height(), which must be final by then.
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    QPoint place = below;
    if (const QScreen* screen = anchor->screen()) {
        // For an anchor at y 700 and 20 high, the popover would start at 724. If it is 330 high
        // and the room ends at 999, it goes above instead, at 700 - 330 - 4 = 366.
        const QRect room = screen->availableGeometry();
        if (below.y() + height() > room.bottom())
            place.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        // Keeps the popover within the sides of the screen. The inner max stops the upper bound
        // from falling below the lower one when the popover is wider than the room, a case
        // std::clamp does not allow.
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(place);
    show();
    if (search_)
        search_->setFocus();
}

// The button, Escape and an outside click all end up here, so the flag is lowered however the
// popover closes. Left raised, it would make the next syncPopover open it again.
void OpeningPickerPopover::hideEvent(QHideEvent* event) {
    editor_.showOpeningsPopover = false;
    QDialog::hideEvent(event);
}

SmartFolderOpeningPicker::SmartFolderOpeningPicker(SmartFolderEditor& editor, AppTooltips* tooltips,
                                                   QWidget* parent)
    : QWidget(parent), editor_(editor), tooltips_(tooltips) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    chipsHolder_ = new QWidget(this);
    // The layout installs itself on the holder, from which the next line and rebuildChips fetch
    // it.
    new MoveFlowLayout(6, std::nullopt, chipsHolder_);
    chipsHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chipsHolder_);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("corvane.openingPicker.button"));
    button_->setFlat(true);
    // Push buttons in a dialog are auto-default, so Return could otherwise open the popover.
    button_->setAutoDefault(false);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(Typography::sized(11, QFont::Normal));
    button_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
            .arg(Palette::accent.resolve(parent).name()));
    connect(button_, &QPushButton::clicked, this, [this] {
        // Raised first, because syncPopover acts on the flag alone.
        editor_.showOpeningsPopover = true;
        syncPopover();
    });
    column->addWidget(button_, 0, Qt::AlignLeft);
    rebuildChips();
}

SmartFolderOpeningPicker::~SmartFolderOpeningPicker() = default;

QList<OpeningCodeChip*> SmartFolderOpeningPicker::chips() const {
    return chips_;
}

// Runs at construction, after a chip's click and on each selectionChanged of the popover, so the
// chips follow the editor whichever side changed it.
void SmartFolderOpeningPicker::rebuildChips() {
    QLayout* flow = chipsHolder_->layout();
    discardItems(flow);
    chips_.clear();
    const QStringList codes = editor_.selectedOpeningCodes();
    for (const QString& code : codes) {
        auto* chip = new OpeningCodeChip(code, tooltips_, chipsHolder_);
        connect(chip, &QAbstractButton::clicked, this, [this, code] {
            editor_.removeOpening(code);
            rebuildChips();
        });
        flow->addWidget(chip);
        chips_.append(chip);
    }
    // A hidden holder takes no room in the column, so the button moves up when nothing is chosen.
    chipsHolder_->setVisible(!codes.isEmpty());
    button_->setText(codes.isEmpty() ? QStringLiteral("Choisir des ouvertures…")
                                     : QStringLiteral("Modifier la sélection…"));
}

void SmartFolderOpeningPicker::syncPopover() {
    if (!editor_.showOpeningsPopover) {
        if (popover_ && popover_->isVisible())
            popover_->hide();
        return;
    }
    if (popover_ && popover_->isVisible())
        return;
    // The popover left from the last opening is hidden but still alive. A new one takes the
    // editor's current openings, choice and search; deleting a null pointer on the first opening
    // does nothing.
    delete popover_;
    popover_ = new OpeningPickerPopover(editor_, this);
    connect(popover_, &OpeningPickerPopover::selectionChanged, this, &SmartFolderOpeningPicker::rebuildChips);
    popover_->openAt(button_);
}

} // namespace corvane
