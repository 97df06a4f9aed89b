/*
 * Builds and drives the pack composer's page: tabs for the natures, a column of places beside a
 * searchable list of items, and a footer that hands the choice on. The choice, the open place, the
 * search and the hover live in state_; the widgets and the two list models are refreshed from it.
 * A user action changes state_ first, then tells the models whether their rows or just their ticks
 * changed, and ends in refreshChoice, which reads the item model's row count. Typed text takes a
 * slower path, through a timer, so the list is not filtered at each key. The constructor makes all
 * widgets before it colours and fills them.
 */
#include "app/packs/PackComposerSheet.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/packs/PackComposerRows.h"
#include "app/widgets/BrowserDivider.h"
#include "core/packs/PackExportSummary.h"
#include "core/studies/TagsStore.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
    return new BrowserDivider(orientation, Palette::border, parent);
}

// The header's tile: the pack symbol on a rounded panel with a hairline.
class IconTile : public QWidget {
  public:
    explicit IconTile(QWidget* parent) : QWidget(parent) { setFixedSize(46, 46); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path is inset by 0.4, half the 0.8 pen, so the hairline's outer half stays inside
        // the widget instead of being cut at its edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 10, 10);
        p.fillPath(path, Palette::surface.resolve(this));
        p.setPen(QPen(Palette::border.resolve(this), 0.8));
        p.drawPath(path);
        // 13 + 20 + 13 = 46, so the symbol sits centred in the fixed tile; a new tile size needs
        // new offsets here.
        p.drawPixmap(QRect(13, 13, 20, 20),
                     SymbolIcons::pixmap(QStringLiteral("shippingbox.fill"), 20,
                                         Palette::accent.resolve(this), devicePixelRatioF()));
    }
};

// Paints one flat colour behind its children.
class Backdrop : public QWidget {
  public:
    Backdrop(AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_.resolve(this)); }

  private:
    // Kept unresolved and resolved in each paint, so a change of palette needs nothing more than a
    // repaint.
    AdaptiveColor color_;
};

} // namespace

// ---- Nature tab ---------------------------------------------------------------------------

PackComposerNatureTab::PackComposerNatureTab(PackComposerNature nature, QWidget* parent)
    : QAbstractButton(parent), nature_(nature) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so switching natures with the mouse
    // leaves the keys in the search field.
    setFocusPolicy(Qt::TabFocus);
    setText(PackComposerTexts::natureName(nature));
}

// Takes three arguments and hides QWidget::show() for calls made through this type. The counts are
// stored before the accessible name is set, because countText() reads them. The geometry is
// updated too: going from 9 to 10 chosen adds a digit and so changes sizeHint.
void PackComposerNatureTab::show(bool current, int selected, int total) {
    current_ = current;
    selected_ = selected;
    total_ = total;
    setAccessibleName(text() + u' ' + countText());
    updateGeometry();
    update();
}

QColor PackComposerNatureTab::countColor() const {
    return (selected_ == 0 ? Palette::textTertiary : Palette::accent).resolve(this);
}

namespace {

QFont tabNameFont(bool current) {
    return Typography::sized(12, current ? QFont::DemiBold : QFont::Normal);
}

QFont tabCountFont() {
    return Typography::sized(10, QFont::Normal, true);
}

} // namespace

// Measures the name in the heavier font of the current tab even when this tab is not current, so
// choosing a tab does not push its neighbours aside. With a name 50 wide and a count 30 wide, the
// width is 12 + 14 + 6 + 50 + 6 + 30 + 12 = 130. The terms are the margins, icon and gaps that
// paintEvent steps through, so change both together.
QSize PackComposerNatureTab::sizeHint() const {
    const int name = QFontMetrics(tabNameFont(true)).horizontalAdvance(text());
    const int count = QFontMetrics(tabCountFont()).horizontalAdvance(countText());
    const int height = std::max(QFontMetrics(tabNameFont(true)).height(), 14);
    return {12 + 14 + 6 + name + 6 + count + 12, height + 12};
}

void PackComposerNatureTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent.resolve(this);
    if (current_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        QColor fill = accent;
        fill.setAlphaF(0.18f);
        p.fillPath(path, fill);
    }
    // Drawn apart from the current tab's fill, since a tab can have the keyboard focus without
    // being the current one. The inset of 1 leaves room for the outer half of the 1.5 pen.
    if (hasFocus()) {
        p.setPen(QPen(accent, 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    const QColor labelColor = current_ ? accent : Palette::textPrimary.resolve(this);
    int x = 12;
    const int iconSize = 14;
    p.drawPixmap(QRect(x, (height() - iconSize) / 2, iconSize, iconSize),
                 SymbolIcons::pixmap(PackComposerTexts::natureSymbol(nature_), iconSize, labelColor,
                                     devicePixelRatioF()));
    x += iconSize + 6;
    // Uses the weight really drawn, unlike sizeHint. A tab that is not current has a narrower
    // name, so its count moves left and the spare width stays at the right end.
    const QFont nameFont = tabNameFont(current_);
    p.setFont(nameFont);
    p.setPen(labelColor);
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(text());
    // The 2 extra pixels keep a last glyph that leans past its advance from being clipped. The
    // count's position below ignores them.
    p.drawText(QRect(x, 0, nameWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += nameWidth + 6;
    p.setFont(tabCountFont());
    p.setPen(countColor());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, countText());
}

// ---- Sheet --------------------------------------------------------------------------------

PackComposerSheet::PackComposerSheet(PackComposerInputs inputs, std::optional<QHash<QUuid, Tag>> tagTable,
                                     ComposeAction onCompose, std::function<void()> onCancel,
                                     AppTooltips* tooltips, TagsStore* tags, QWidget* parent,
                                     QTimer* debounce)
    : QWidget(parent), state_(std::move(inputs)), tagTable_(std::move(tagTable)),
      onCompose_(std::move(onCompose)), onCancel_(std::move(onCancel)), tooltips_(tooltips), tags_(tags),
      debounce_(debounce) {
    setObjectName(QStringLiteral("corvane.packComposer.sheet"));
    setMinimumSize(760, 560);
    // A timer passed in is not given a new parent here, so its owner must keep it alive as long as
    // the sheet. It gets the same single-shot setting and interval as the sheet's own timer.
    if (!debounce_)
        debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(debounceMs);
    connect(debounce_, &QTimer::timeout, this, &PackComposerSheet::applyQuery);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // These four calls must come before the rest of the constructor: the shortcuts use cancel_ and
    // compose_, the tag connection uses items_, and colour and refreshAll use nearly every widget
    // made here.
    layout->addWidget(makeHeader());
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeTabs());
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeColumns(), 1);
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeFooter());

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active while the focus is in the sheet or one of its children, so the key does not act for
    // other parts of the window. It clicks the real button and thus shares its handler.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancel_, &QPushButton::click);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // refreshChoice disables the button while nothing is chosen, and the shortcut obeys
            // the same state.
            if (compose_->isEnabled())
                compose_->click();
        });
    }
    // The item delegate asks for tags through a callback, so a repaint is enough to show renamed
    // or recoloured ones. The model and its rows are left alone.
    if (tags_)
        connect(tags_, &TagsStore::tagsChanged, items_->viewport(), qOverload<>(&QWidget::update));
    colour();
    refreshAll();
}

QWidget* PackComposerSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 16, 22, 16);
    row->setSpacing(12);
    row->addWidget(new IconTile(header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(QStringLiteral("Composer un paquet"), header);
    title_->setFont(Typography::sized(15, QFont::DemiBold));
    subtitle_ = new QLabel(
        QStringLiteral(
            "Choisissez ce que le paquet contiendra — études, exercices et parties peuvent voisiner."),
        header);
    subtitle_->setFont(Typography::sized(11, QFont::Normal));
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    return header;
}

QWidget* PackComposerSheet::makeTabs() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(6);
    for (const auto nature : allPackComposerNatures) {
        auto* tab = new PackComposerNatureTab(nature, bar);
        tab->setObjectName(QStringLiteral("corvane.packComposer.tab.%1").arg(int(nature)));
        connect(tab, &QAbstractButton::clicked, this, [this, nature] { setNature(nature); });
        // The nature's integer value is the slot, here and in refreshChoice and natureTab. The
        // array holds three, so the values must stay within 0 to 2.
        tabs_[size_t(nature)] = tab;
        row->addWidget(tab);
    }
    row->addStretch();
    return bar;
}

QWidget* PackComposerSheet::makeColumns() {
    auto* columns = new QWidget(this);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    placesColumn_ = new Backdrop(Palette::backgroundAlt, columns);
    placesColumn_->setObjectName(QStringLiteral("corvane.packComposer.placesColumn"));
    placesColumn_->setFixedWidth(240);
    auto* placesLayout = new QVBoxLayout(placesColumn_);
    placesLayout->setContentsMargins(0, 0, 0, 0);
    placesLayout->setSpacing(0);
    auto* header = new QWidget(placesColumn_);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(4);
    placesHeader_ = new QLabel(header);
    QFont headerFont = Typography::sized(10, QFont::Bold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    placesHeader_->setFont(headerFont);
    headerLayout->addWidget(placesHeader_);
    // Takes the label pointers by reference because it fills the member fields themselves; colour
    // and refreshAll later reach the labels through those fields.
    const auto hintRow = [&](QLabel*& icon, QLabel*& text) {
        auto* hint = new QHBoxLayout();
        hint->setSpacing(6);
        icon = new QLabel(header);
        icon->setFixedWidth(12);
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text = new QLabel(header);
        text->setFont(Typography::sized(10, QFont::Normal));
        text->setWordWrap(true);
        hint->addWidget(icon, 0, Qt::AlignTop);
        hint->addWidget(text, 1);
        headerLayout->addLayout(hint);
    };
    hintRow(checkHintIcon_, checkHint_);
    hintRow(openHintIcon_, openHint_);
    placesLayout->addWidget(header);
    placesLayout->addWidget(divider(Qt::Horizontal, placesColumn_));
    places_ = new QListView(placesColumn_);
    places_->setObjectName(QStringLiteral("corvane.packComposer.places"));
    places_->setFrameShape(QFrame::NoFrame);
    places_->setMouseTracking(true);
    // What is chosen lives in state_, not in the view's selection, so Qt's own row selection is
    // turned off. The item list does the same.
    places_->setSelectionMode(QAbstractItemView::NoSelection);
    places_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Neither the view nor its viewport paints a background, which lets the column's Backdrop show
    // through.
    places_->viewport()->setAutoFillBackground(false);
    places_->setAutoFillBackground(false);
    places_->setSpacing(0);
    // Mouse events of a scroll area arrive at its viewport, so the filter goes there and not on
    // the list. Tracking, set just below, makes moves arrive with no button held; without it the
    // hover would follow drags alone.
    places_->viewport()->installEventFilter(this);
    places_->viewport()->setMouseTracking(true);
    // The callback leads a tick back to togglePlace, so ticks from the view and calls from outside
    // take the same path and refresh the same things.
    placesModel_ = new PackComposerPlacesModel(
        state_, [this](int row) { togglePlace(row); }, this);
    places_->setModel(placesModel_);
    auto* placeDelegate = new PackComposerPlaceDelegate([this] { return tooltipsShown(); }, places_);
    places_->setItemDelegate(placeDelegate);
    // A row number is looked up again when the signal arrives, and a row without a group opens
    // nothing.
    connect(placeDelegate, &PackComposerPlaceDelegate::placeOpened, this, [this](int row) {
        if (const auto* group = placesModel_->groupAt(row))
            selectPlace(group->place);
    });
    placesLayout->addSpacing(2);
    placesLayout->addWidget(places_, 1);
    row->addWidget(placesColumn_);
    row->addWidget(divider(Qt::Vertical, columns));

    auto* itemColumn = new QWidget(columns);
    auto* itemLayout = new QVBoxLayout(itemColumn);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->setSpacing(0);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 8, 12, 8);
    searchRow->setSpacing(6);
    searchIcon_ = new QLabel(itemColumn);
    searchIcon_->setFixedSize(14, 14);
    searchRow->addWidget(searchIcon_);
    search_ = new QLineEdit(itemColumn);
    search_->setObjectName(QStringLiteral("corvane.packComposer.search"));
    search_->setFont(Typography::sized(12, QFont::Normal));
    search_->setFrame(false);
    // A plain field: the search row is its frame. Only this role is set, so the
    // window's scheme still reaches the rest of the palette.
    QPalette plain = search_->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(plain);
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(itemColumn);
    clear_->setObjectName(QStringLiteral("corvane.packComposer.clearSearch"));
    clear_->setAutoRaise(true);
    // Without focus of its own, the button leaves the cursor in the search field, and the user can
    // go on typing after clearing.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setCursor(Qt::ArrowCursor);
    clear_->setFixedSize(24, 24);
    clear_->setIconSize(QSize(14, 14));
    clear_->setAccessibleName(QStringLiteral("Effacer la recherche"));
    clear_->setVisible(false);
    // Clearing changes the text, so it runs through the textChanged handler below and waits for
    // the timer like typing does.
    connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
    searchRow->addWidget(clear_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A blank text shows the button too: it is text the user may clear.
        clear_->setVisible(!text.isEmpty());
        // The text is stored at once but filters nothing until the timer fires. Each change
        // restarts the wait: three letters typed 50 ms apart give one applyQuery, 120 ms after the
        // third.
        state_.setSearchText(text);
        debounce_->start();
    });
    bulk_ = new QPushButton(itemColumn);
    bulk_->setObjectName(QStringLiteral("corvane.packComposer.bulk"));
    bulk_->setFlat(true);
    bulk_->setFont(Typography::sized(11, QFont::Normal));
    bulk_->setCursor(Qt::PointingHandCursor);
    connect(bulk_, &QPushButton::clicked, this, &PackComposerSheet::toggleVisibleSelection);
    searchRow->addWidget(bulk_);
    itemLayout->addLayout(searchRow);
    itemLayout->addWidget(divider(Qt::Horizontal, itemColumn));

    listStack_ = new QStackedWidget(itemColumn);
    items_ = new QListView(listStack_);
    items_->setObjectName(QStringLiteral("corvane.packComposer.items"));
    items_->setFrameShape(QFrame::NoFrame);
    items_->setSelectionMode(QAbstractItemView::NoSelection);
    items_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Always shown, so the cards keep their width when a search makes the list short enough to
    // need no scrolling.
    items_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_->setAutoFillBackground(false);
    items_->viewport()->setAutoFillBackground(false);
    items_->setSpacing(0);
    itemsModel_ = new PackComposerItemsModel(
        state_, [this](const QUuid& id, bool checked) { setSelected(id, checked); }, this);
    items_->setModel(itemsModel_);
    items_->setItemDelegate(new PackComposerItemDelegate(
        [this](const QUuid& id) -> std::optional<Tag> {
            // A given table is the sole source: an id missing from it has no tag, even if the
            // store knows one. The store is asked when no table was given, and tags_ turns null by
            // itself once the store is destroyed.
            if (tagTable_) {
                const auto found = tagTable_->constFind(id);
                return found == tagTable_->constEnd() ? std::nullopt : std::optional<Tag>(*found);
            }
            return tags_ ? tags_->tag(id) : std::nullopt;
        },
        [this] { return tooltipsShown(); }, items_));
    auto* emptyPage = new QWidget(listStack_);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(20, 20, 20, 20);
    // Must stay a direct child of emptyPage, because refreshChoice finds the page to show through
    // empty_->parentWidget().
    empty_ = new QLabel(emptyPage);
    empty_->setObjectName(QStringLiteral("corvane.packComposer.empty"));
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setFont(Typography::sized(11, QFont::Normal));
    emptyLayout->addWidget(empty_);
    emptyLayout->addStretch(1);
    listStack_->addWidget(items_);
    listStack_->addWidget(emptyPage);
    auto* listMargins = new QVBoxLayout();
    listMargins->setContentsMargins(0, 7, 0, 6);
    listMargins->addWidget(listStack_, 1);
    itemLayout->addLayout(listMargins, 1);
    row->addWidget(itemColumn, 1);
    return columns;
}

QWidget* PackComposerSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(10);
    footerIcon_ = new QLabel(footer);
    footerIcon_->setFixedSize(12, 12);
    row->addWidget(footerIcon_);
    summary_ = new QLabel(footer);
    summary_->setObjectName(QStringLiteral("corvane.packComposer.summary"));
    summary_->setWordWrap(true);
    row->addWidget(summary_, 1);
    row->addSpacing(8);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), footer);
    cancel_->setObjectName(QStringLiteral("corvane.packComposer.cancel"));
    compose_ = new QPushButton(QStringLiteral("Continuer…"), footer);
    compose_->setObjectName(QStringLiteral("corvane.packComposer.compose"));
    compose_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(compose_);
    // The callback may be empty, in which case the button does nothing. The sheet does not close
    // itself; that is left to the callback.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    connect(compose_, &QPushButton::clicked, this, &PackComposerSheet::compose);
    return footer;
}

void PackComposerSheet::setInputs(PackComposerInputs inputs) {
    state_.setInputs(std::move(inputs));
    refreshAll();
}

void PackComposerSheet::setNature(PackComposerNature nature) {
    state_.setNature(nature);
    refreshAll();
}

// A new place changes which items are listed, so the item model is refreshed in full. The places
// keep their rows and need just their states redrawn.
void PackComposerSheet::selectPlace(const PackComposerPlace& place) {
    state_.selectPlace(place);
    itemsModel_->refresh();
    placesModel_->statesChanged();
    refreshChoice();
}

// The rows stay as they are, so the item model is told of the selection alone. The places follow,
// since their boxes sum up the items in them, and the counts come last.
void PackComposerSheet::setSelected(const QUuid& id, bool selected) {
    state_.setSelected(id, selected);
    itemsModel_->selectionChanged();
    placesModel_->statesChanged();
    refreshChoice();
}

void PackComposerSheet::togglePlace(int row) {
    // A row without a group changes nothing in the state; the refresh that follows then shows the
    // same choice again.
    if (const auto* group = placesModel_->groupAt(row))
        state_.togglePlace(*group);
    itemsModel_->selectionChanged();
    placesModel_->statesChanged();
    refreshChoice();
}

void PackComposerSheet::toggleVisibleSelection() {
    state_.toggleVisibleSelection();
    itemsModel_->selectionChanged();
    placesModel_->statesChanged();
    refreshChoice();
}

// Hands on the three lists when the state yields a choice and there is a callback; otherwise
// nothing happens. The choice is kept in state_ afterwards.
void PackComposerSheet::compose() {
    if (const auto choice = state_.compose(); choice && onCompose_)
        onCompose_(choice->studies, choice->exercises, choice->games);
}

void PackComposerSheet::applyQuery() {
    const QString before = state_.query();
    state_.applyQuery();
    // Text can change and still give the same query, as when a letter is typed and deleted before
    // the timer fires. The list is then left as it is, without the cost of a rebuild.
    if (state_.query() == before)
        return;
    itemsModel_->refresh();
    refreshChoice();
}

void PackComposerSheet::refreshAll() {
    // Games are rows of one height: the list need not measure 100,000 of them.
    items_->setUniformItemSizes(state_.nature() == PackComposerNature::games);
    // Both models come before refreshChoice, which asks the item model how many rows it has to
    // pick between the list and the empty text.
    itemsModel_->refresh();
    placesModel_->refresh();
    search_->setPlaceholderText(PackComposerTexts::searchPlaceholder(state_.nature()));
    placesHeader_->setText(PackComposerTexts::placesHeader(state_.nature()));
    checkHint_->setText(PackComposerTexts::placeHint(state_.nature(), true));
    openHint_->setText(PackComposerTexts::placeHint(state_.nature(), false));
    fitPlacesColumn();
    refreshChoice();
}

// The counts, the bulk button, the empty text and the footer: all follow the selection.
void PackComposerSheet::refreshChoice() {
    const PackComposerCounts counts = state_.selectedCounts();
    // Indexed by the nature's integer value, so the order must match it: 0 studies, 1 exercises, 2
    // games. A reordered enum would put counts on the wrong tabs.
    const std::array<int, 3> chosen{counts.studies, counts.exercises, counts.games};
    for (const auto nature : allPackComposerNatures)
        tabs_[size_t(nature)]->show(nature == state_.nature(), chosen[size_t(nature)],
                                    int(state_.catalogue(nature).items.size()));

    const bool nothingVisible = itemsModel_->rowCount() == 0;
    listStack_->setCurrentWidget(nothingVisible ? empty_->parentWidget() : items_);
    // The flag tells a catalogue with no items at all from one whose items are all hidden by the
    // place or the search, as the two call for different texts.
    empty_->setText(PackComposerTexts::emptyText(state_.nature(), !state_.currentCatalogue().items.empty()));
    const bool allVisible = state_.allVisibleSelected();
    bulk_->setText(PackComposerTexts::bulkTitle(allVisible));
    giveTooltip(tooltips_, bulk_, PackComposerTexts::bulkHelp(allVisible));
    // With no visible rows there is nothing to tick or untick in bulk.
    bulk_->setVisible(!nothingVisible);

    // Counts the choice across the natures, not just the current tab: one study chosen keeps the
    // button enabled while the games are shown.
    const bool something = counts.total() >= 1;
    summary_->setText(PackExportSummary::text(counts.studies, counts.exercises, counts.games));
    summary_->setFont(Typography::sized(12, something ? QFont::DemiBold : QFont::Normal));
    setTextColor(summary_, (something ? Palette::textTitle : Palette::textTertiary).resolve(this));
    footerIcon_->setPixmap(SymbolIcons::pixmap(
        QStringLiteral("shippingbox"), 12,
        (something ? Palette::accent : Palette::textTertiary).resolve(this), devicePixelRatioF()));
    compose_->setEnabled(something);
}

void PackComposerSheet::colour() {
    // A palette event can reach changeEvent before the columns are built. Of the widgets coloured
    // here empty_ is made last, so once it exists the others do too.
    if (!empty_)
        return;
    const QColor grey = Palette::textTertiary.resolve(this);
    setTextColor(title_, Palette::textTitle.resolve(this));
    setTextColor(subtitle_, grey);
    setTextColor(placesHeader_, Palette::textPrimary.resolve(this));
    setTextColor(checkHint_, grey);
    setTextColor(openHint_, grey);
    setTextColor(empty_, Palette::textDisabled.resolve(this));
    const qreal ratio = devicePixelRatioF();
    // Pixmaps hold fixed colours, so they are drawn anew on each call; the widgets that paint
    // themselves resolve their colours as they paint.
    checkHintIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("checkmark.square.fill"), 9,
                                                  Palette::accent.resolve(this), ratio));
    openHintIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("cursorarrow"), 9, grey, ratio));
    searchIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 14, grey, ratio));
    clear_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 14, grey, ratio)));
}

// Asked at hover time through the delegates' callbacks, so a changed setting counts at once. It is
// false when there is no tooltip service or it has been destroyed.
bool PackComposerSheet::tooltipsShown() const {
    return tooltips_ && tooltips_->enabled();
}

// Wide enough for the fixed places' names beside their counts; folders elide.
void PackComposerSheet::fitPlacesColumn() {
    // Goes through the natures, not just the current one, so the column keeps its width when the
    // tab changes. 240 is the floor and 340 the cap: with a scroll bar of 16, a widest name
    // needing 200 gives 240 + 16 = 256, and one needing 330 gives 346, cut to 340.
    int width = 240;
    for (const auto nature : allPackComposerNatures) {
        const auto& groups = state_.catalogue(nature).groups;
        for (const auto& group : groups) {
            // Stops at the first folder, which relies on the fixed places coming before the
            // folders in each catalogue.
            if (group.place.kind == PackComposerPlace::Kind::folder)
                break;
            const int total = int(group.members.size());
            // Measured as if one member were chosen, or none when the place is empty, not with the
            // real choice, so ticking items does not resize the column.
            const QString count = PackComposerTexts::placeCountText(std::min(total, 1), total);
            width = std::max(width, PackComposerPlaceDelegate::widthFor(group.name, count));
        }
    }
    const int scrollBar = places_->verticalScrollBar()->sizeHint().width();
    placesColumn_->setFixedWidth(std::min(width + scrollBar, 340));
}

// Works out which box or name lies under the point, then sends the state the difference from what
// was hovered before. No point means the pointer has left, so both stay empty and the old ones are
// left. Moving from a row's box to its name leaves the box and enters the name, though the place
// is the same.
void PackComposerSheet::trackPlaceHover(const std::optional<QPoint>& at) {
    std::optional<PackComposerPlace> check;
    std::optional<PackComposerPlace> name;
    if (at) {
        const QModelIndex index = places_->indexAt(*at);
        // Off the rows the index is invalid and its row is -1, so this relies on groupAt answering
        // null for that.
        if (const auto* group = placesModel_->groupAt(index.row())) {
            const QRect row = PackComposerPlaceDelegate::rowRect(places_->visualRect(index), index);
            switch (PackComposerPlaceDelegate::partAt(row, *at)) {
            case PackComposerPlaceDelegate::Part::check:
                check = group->place;
                break;
            case PackComposerPlaceDelegate::Part::name:
                name = group->place;
                break;
            case PackComposerPlaceDelegate::Part::none:
                break;
            }
        }
    }
    // The pair holds copies, so it still tells the old places after the calls below change the
    // state.
    const auto before = std::pair(state_.hoveredCheckPlace(), state_.hoveredNamePlace());
    // The new control is entered before the old one is left, as when the
    // pointer jumps straight to a neighbour.
    if (check)
        state_.checkHoverChanged(true, *check);
    if (before.first && before.first != check)
        state_.checkHoverChanged(false, *before.first);
    if (name)
        state_.nameHoverChanged(true, *name);
    if (before.second && before.second != name)
        state_.nameHoverChanged(false, *before.second);
    // Moves within one control change nothing and cause no redraw.
    if (before != std::pair(state_.hoveredCheckPlace(), state_.hoveredNamePlace()))
        placesModel_->statesChanged();
}

bool PackComposerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (places_ && watched == places_->viewport()) {
        if (event->type() == QEvent::MouseMove)
            trackPlaceHover(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            trackPlaceHover(std::nullopt);
    }
    // The event is watched, not consumed: the base answer lets the viewport handle it as usual, so
    // the delegate still gets its clicks.
    return QWidget::eventFilter(watched, event);
}

void PackComposerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The search takes the keys when the composer first shows.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        search_->setFocus(Qt::OtherFocusReason);
    }
}

void PackComposerSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Setting label palettes sends more palette changes to the children only.
        colour();
        // The summary and the footer icon take their colours in refreshChoice, since these depend
        // on the choice. The check covers events that arrive before the footer is built.
        if (summary_)
            refreshChoice();
    }
}

void PackComposerSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
