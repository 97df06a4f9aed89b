/*
 * Builds a read-only list of the shortcuts once, then only rewrites the key texts. The constructor
 * makes a heading for each section and a row for each entry, and keeps each entry beside its cap
 * in caps_. refreshCaps() fills the caps, first at the end of the constructor and again when the
 * store reports a change. Both close buttons, Escape and Ctrl+Esc lead to reject(), which only
 * calls onDismiss_ and leaves the closing to the presenter.
 */
#include "app/windows/sheets/KeyboardShortcutsSheet.h"

#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/windows/sheets/SheetBars.h"
#include "core/shortcuts/ShortcutReference.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A key cap of the reference, the keys at its leading edge.
class ReferenceCap : public QLabel {
  public:
    // The 8 pixel side margins are counted again in refreshCaps(), as the 16 added to the text
    // width, so the two have to change together.
    explicit ReferenceCap(QWidget* parent) : QLabel(parent) {
        setFont(Typography::monoSemibold12());
        setTextFormat(Qt::PlainText);
        setContentsMargins(8, 3, 8, 3);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

  protected:
    // Replaces QLabel's own painting, so the outline, fill and text are all drawn here, with
    // colours looked up at each paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::border.resolve(this), 1));
        painter.setBrush(Palette::surfaceMuted.resolve(this));
        // The half-pixel inset keeps the 1 pixel outline inside the widget: a cap 100 wide has its
        // side lines centred at 0.5 and 99.5, so neither is cut off or spread over two pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setFont(font());
        painter.setPen(Palette::textPrimary.resolve(this));
        painter.drawText(contentsRect(), int(alignment()), text());
    }
};

} // namespace

KeyboardShortcutsSheet::KeyboardShortcutsSheet(ShortcutsStore* store, Settings* settings,
                                               std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), store_(store), onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("corvane.keyboardShortcuts"));
    // Comes before the children, whose text and icon colours are resolved against this sheet as
    // they are made.
    WindowAppearance::attach(this, settings);
    ensurePolished();
    setWindowTitle(QStringLiteral("Raccourcis clavier"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(fixedSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = sheetBar(this, 14);
    // The cast is not checked: it relies on sheetBar() giving the bar a QHBoxLayout, as does the
    // one for the footer.
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->setSpacing(10);
    auto* symbol = new QLabel(header);
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("keyboard"), 18, Palette::accent.resolve(this),
                                          devicePixelRatioF()));
    headerRow->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Raccourcis clavier"), header);
    title->setFont(Typography::semibold16());
    setTextColor(title, Palette::textPrimary.resolve(this));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerClose_ = new QToolButton(header);
    headerClose_->setAutoRaise(true);
    headerClose_->setMinimumSize(24, 24);
    headerClose_->setIcon(QIcon(SymbolIcons::pixmap(
        QStringLiteral("xmark"), 13, Palette::textTertiary.resolve(this), devicePixelRatioF())));
    headerClose_->setAccessibleName(QStringLiteral("Fermer"));
    connect(headerClose_, &QToolButton::clicked, this, &KeyboardShortcutsSheet::reject);
    headerRow->addWidget(headerClose_);
    column->addWidget(header);
    column->addWidget(new SheetDivider(1.0, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the list as wide as the viewport, so the descriptions have a width to wrap to.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list_ = list;
    list->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(20);
    for (const ShortcutSection& section : ShortcutReference::sections()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        auto* heading = new QLabel(ShortcutCategoryInfo::rawValue(section.category).toUpper(), list);
        QFont headingFont = Typography::semibold11();
        headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        heading->setFont(headingFont);
        setTextColor(heading, Palette::textTertiary.resolve(this));
        titles_.push_back(heading);
        block->addWidget(heading);
        block->addSpacing(8);
        for (const ShortcutEntry* entry : section.entries) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->setContentsMargins(0, 4, 0, 4);
            auto* cap = new ReferenceCap(list);
            cap->setObjectName(QStringLiteral("corvane.keyboardShortcuts.") + entry->id);
            // The pointer is used again at each refresh, so the entry has to live as long as the
            // sheet, not just for this loop.
            caps_.emplace_back(entry, cap);
            row->addWidget(cap, 0, Qt::AlignVCenter);
            auto* description = new QLabel(ShortcutReference::description(*entry), list);
            description->setTextFormat(Qt::PlainText);
            // A long description takes a second line rather than running under the scroll bar.
            description->setWordWrap(true);
            description->setFont(Typography::sized(12, QFont::Normal));
            setTextColor(description, Palette::textSecondary.resolve(this));
            row->addWidget(description, 1);
            block->addLayout(row);
        }
        sections->addLayout(block);
    }
    sections->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(new SheetDivider(1.0, this));

    QWidget* footer = sheetBar(this, 12);
    auto* footerRow = static_cast<QHBoxLayout*>(footer->layout());
    footerRow->addStretch(1);
    footerClose_ = new QPushButton(QStringLiteral("Fermer"), footer);
    // A push button in a QDialog is auto-default, which would let Return press it; this turns that
    // off.
    footerClose_->setAutoDefault(false);
    connect(footerClose_, &QPushButton::clicked, this, &KeyboardShortcutsSheet::reject);
    footerRow->addWidget(footerClose_);
    column->addWidget(footer);
    // Escape reaches reject() by itself; Ctrl+Esc too, where the desktop leaves it.
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &KeyboardShortcutsSheet::reject);

    // The caps have no text until this call, so it runs with or without a store.
    refreshCaps();
    if (store)
        connect(store, &ShortcutsStore::bindingsChanged, this, &KeyboardShortcutsSheet::refreshCaps);
}

// Read back from the labels, so the titles come in the upper case they are shown in.
QStringList KeyboardShortcutsSheet::sectionTitles() const {
    QStringList titles;
    for (QLabel* label : titles_)
        titles << label->text();
    return titles;
}

// Gives null for an id that no row has.
QLabel* KeyboardShortcutsSheet::keyCap(const QString& entryID) const {
    for (const auto& [entry, cap] : caps_)
        if (entry->id == entryID)
            return cap;
    return nullptr;
}

void KeyboardShortcutsSheet::refreshCaps() {
    // One width for every cap, so the descriptions form one column: 100, or
    // more when a key written out ("Ctrl+Maj+Tab") needs it.
    int width = 100;
    // First pass: sets the texts and finds the widest. A text of 96.3 pixels is rounded up to 97,
    // and 97 + 16 = 113 widens the column; one of 60 gives 76 and leaves it at 100. Starting from
    // 100 each time lets the column shrink once a long key is gone.
    for (const auto& [entry, cap] : caps_) {
        cap->setText(ShortcutReference::shownBinding(*entry, store_).displayString());
        width =
            std::max(width, int(std::ceil(QFontMetricsF(cap->font()).horizontalAdvance(cap->text()))) + 16);
    }
    // A second pass, as the common width is known only after the last text is measured.
    for (const auto& [entry, cap] : caps_)
        cap->setFixedWidth(width);
    // A row keeps the height it measured for its description at the old cap
    // width: Qt clears only the outer layout, so the rows are cleared here.
    if (list_)
        for (QLayout* layout : list_->findChildren<QLayout*>())
            layout->invalidate();
}

// Does not call QDialog::reject(), so the sheet stays open until the presenter closes it, and
// without onDismiss_ nothing happens. QDialog's close event comes through here as well, and is
// ignored if the sheet is still visible afterwards.
void KeyboardShortcutsSheet::reject() {
    if (onDismiss_)
        onDismiss_();
}

void KeyboardShortcutsSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
