/*
 * Shows the games found online for a position in a section that folds: a header with a count and a
 * spinner, then a message, a hint about the token or the list of games. A state enters through
 * `setState` or `setInputs`; `takeState` stores it and fills the model, then `relayout` derives
 * the page, the header and the height from it. Clicks and drags leave as signals and change
 * neither the folding nor the stored height here: new values come back through the setters.
 */
#include "app/browser/positionsearch/PositionOnlineSection.h"
#include "core/util/CountText.h"

#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/BrowserDivider.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

QString explorerDatabaseLabel(LichessExplorerDB database) {
    return database == LichessExplorerDB::masters ? QStringLiteral("Maîtres") : QStringLiteral("Lichess");
}

PositionOnlineContent PositionOnlineContent::of(const PositionOnlineState& state) {
    using Answer = OnlinePositionGames::Kind;
    // Any kind but ready shows the loading text, so the outcome is read only once the state is
    // ready.
    if (state.kind != PositionOnlineState::Kind::ready)
        return {Kind::message, PositionOnlineTexts::loading};
    switch (state.outcome.kind) {
    case Answer::games:
        return {Kind::games, {}};
    case Answer::empty:
        return {Kind::message, PositionOnlineTexts::empty};
    case Answer::needsToken:
        return {Kind::tokenHint, {}};
    // A cancelled request reads like a failed one: both leave the switch for the shared text
    // below. With no default case, a compiler can warn when a new kind is not handled.
    case Answer::failed:
    case Answer::cancelled:
        break;
    }
    return {Kind::message, PositionOnlineTexts::failed};
}

// None unless the answer holds games, which lets the header hide its count label rather than show
// a zero while loading.
std::optional<QString> positionOnlineCount(const PositionOnlineState& state) {
    if (state.kind != PositionOnlineState::Kind::ready ||
        state.outcome.kind != OnlinePositionGames::Kind::games)
        return std::nullopt;
    return countText(state.outcome.hits.size(), u"partie", u"parties");
}

// ---- Rows ----

void PositionOnlineGamesModel::setHits(std::vector<OnlineGameHit> hits) {
    // A reset invalidates each index the views hold; `takeState` avoids it when the same games
    // arrive again.
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

// Null for an index that is invalid, out of range or from another model, so callers can pass on
// what a view gives them. The pointer leads into `hits_` and must not be kept past the next
// `setHits`.
const OnlineGameHit* PositionOnlineGamesModel::hitAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 || size_t(index.row()) >= hits_.size())
        return nullptr;
    return &hits_[size_t(index.row())];
}

int PositionOnlineGamesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(hits_.size());
}

QVariant PositionOnlineGamesModel::data(const QModelIndex& index, int role) const {
    const OnlineGameHit* hit = hitAt(index);
    if (!hit)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return playersLine(hit->game);
    // Hover and screen readers get the same text, chosen by whether the game's PGN can be fetched.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return hit->hasPGNSource() ? PositionOnlineTexts::openTooltip
                                   : PositionOnlineTexts::noIdentifierTooltip;
    case databaseRole:
        return explorerDatabaseLabel(hit->database);
    case speedRole:
        // A missing speed or year becomes an empty string, which the delegate takes as a column to
        // leave out.
        return speedLabel(hit->game).value_or(QString());
    case yearRole:
        return yearText(hit->game).value_or(QString());
    case resultRole:
        return resultText(hit->game);
    case fetchableRole:
        return hit->hasPGNSource();
    default:
        return {};
    }
}

namespace {

constexpr int insetX = 12;
constexpr int rowSpacing = 8;
// The database and result columns have fixed widths so that they line up from row to row; year and
// speed are as wide as their text.
constexpr int databaseWidth = 48;
constexpr int resultWidth = 30;

} // namespace

// Draws the whole row from the model's roles without calling the base class, so the style adds no
// selection or focus marks of its own.
void PositionOnlineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const bool fetchable = index.data(PositionOnlineGamesModel::fetchableRole).toBool();
    const QColor strong = Palette::textPrimary.resolve(widget);
    const QColor secondary = Palette::textTertiary.resolve(widget);
    painter->save();
    // Only rows that can be opened light up under the pointer.
    if (fetchable && (option.state & QStyle::State_MouseOver)) {
        QColor hover = Palette::textTitle.resolve(widget);
        hover.setAlphaF(0.05f);
        painter->fillRect(option.rect, hover);
    }
    QRect line = option.rect.adjusted(insetX, 0, -insetX, 0);
    // Text wider than its column ends in an ellipsis instead of running into the next one.
    const auto draw = [&](const QRect& rect, const QString& text, const QFont& font, const QColor& color,
                          Qt::Alignment alignment) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(rect, int(alignment | Qt::AlignVCenter),
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
    };
    draw(QRect(line.left(), line.top(), databaseWidth, line.height()),
         index.data(PositionOnlineGamesModel::databaseRole).toString(), Typography::sized(9, QFont::Medium),
         secondary, Qt::AlignLeft);
    // From the trailing edge: result, year, speed; the players take what is left.
    int right = line.right() + 1;
    // `QRect::right()` is one less than left plus width, hence the 1 added above. In a row 300
    // wide starting at 0, `right` is 288 and the result takes 258 to 288.
    draw(QRect(right - resultWidth, line.top(), resultWidth, line.height()),
         index.data(PositionOnlineGamesModel::resultRole).toString(),
         Typography::sized(10, QFont::Normal, true), strong, Qt::AlignRight);
    // `right` now marks where the next column must end, gap included: 250 in the same example.
    right -= resultWidth + rowSpacing;
    for (const auto& [role, font] :
         {std::pair{int(PositionOnlineGamesModel::yearRole), Typography::sized(9, QFont::Normal, true)},
          std::pair{int(PositionOnlineGamesModel::speedRole), Typography::sized(9, QFont::Normal)}}) {
        const QString text = index.data(role).toString();
        // A missing text gives up its gap as well, so the columns to its left move over.
        if (text.isEmpty())
            continue;
        const int width = QFontMetrics(font).horizontalAdvance(text);
        draw(QRect(right - width, line.top(), width, line.height()), text, font, secondary, Qt::AlignLeft);
        right -= width + rowSpacing;
    }
    // The players start at 12 + 48 + 8 = 68. `right` already has one gap taken off, so it is added
    // back before the 6 is subtracted: with no year or speed the width is 250 + 8 - 6 - 68 = 184,
    // ending at 252, 6 short of the result. The floor of 0 covers rows too narrow for any name.
    const int playersLeft = line.left() + databaseWidth + rowSpacing;
    // At least 6 points between the players and what follows them.
    draw(QRect(playersLeft, line.top(), std::max(0, right + rowSpacing - 6 - playersLeft), line.height()),
         index.data(Qt::DisplayRole).toString(), Typography::sized(11, QFont::Normal),
         fetchable ? strong : secondary, Qt::AlignLeft);
    painter->restore();
}

// The width is the least that holds the insets and the two fixed columns, 102. The height must
// stay the same for each row, since `neededHeight` multiplies it by the row count.
QSize PositionOnlineRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {insetX * 2 + databaseWidth + resultWidth, rowHeight};
}

bool PositionOnlineRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Without the application's tooltips, help is never shown on hover, as for any widget.
    if (event->type() == QEvent::ToolTip && (!tooltips_ || !tooltips_->enabled())) {
        // Returning true marks the event as handled, so the base class does not show the tooltip
        // role by itself.
        QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        const QString text = index.data(Qt::ToolTipRole).toString();
        QToolTip::showText(event->globalPos(), displayedTooltip(text), view);
        return true;
    }
    // Other kinds of help keep Qt's usual handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- Header ----

namespace {

QLabel* headerLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Mouse events pass through to the button, so the labels do not break up its surface.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

PositionOnlineHeader::PositionOnlineHeader(QWidget* parent)
    : QAbstractButton(parent), chevron_(headerLabel({}, {}, this)), globe_(headerLabel({}, {}, this)),
      title_(headerLabel(PositionOnlineTexts::title, Typography::semibold11(), this)),
      count_(headerLabel({}, Typography::regular11(), this)), spinner_(new BusyIndicator(9)) {
    setObjectName(QStringLiteral("corvane.positionOnline.header"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(6);
    // A fixed width keeps the title in place when the chevron changes shape.
    chevron_->setFixedWidth(10);
    chevron_->setAlignment(Qt::AlignCenter);
    row->addWidget(chevron_);
    row->addWidget(globe_);
    row->addWidget(title_);
    row->addWidget(count_);
    // The indicator at 0.6 of its size, in a 14 × 14 frame.
    auto* frame = new QWidget(this);
    frame->setFixedSize(14, 14);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* centre = new QHBoxLayout(frame);
    centre->setContentsMargins(0, 0, 0, 0);
    // Adding the spinner to this layout makes the frame its parent, which `setContent` relies on
    // to hide the frame.
    centre->addWidget(spinner_, 0, Qt::AlignCenter);
    row->addWidget(frame);
    row->addStretch(1);
    paintSymbols();
}

void PositionOnlineHeader::setContent(bool expanded, const PositionOnlineState& state) {
    expanded_ = expanded;
    const std::optional<QString> count = positionOnlineCount(state);
    count_->setText(count.value_or(QString()));
    count_->setVisible(count.has_value());
    const bool loading = state.kind == PositionOnlineState::Kind::loading;
    // The frame is hidden along with the spinner, so no empty box is left in the row.
    spinner_->parentWidget()->setVisible(loading);
    spinner_->setVisible(loading);
    paintSymbols();
}

QSize PositionOnlineHeader::sizeHint() const {
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

// `QAbstractButton` leaves this method pure virtual, so it must be defined even with nothing to
// draw.
void PositionOnlineHeader::paintEvent(QPaintEvent*) {
    // The labels draw the row; the whole of it is the button.
}

void PositionOnlineHeader::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The symbols are pixmaps in a resolved colour and would keep the old one after a change of
    // theme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintSymbols();
}

void PositionOnlineHeader::paintSymbols() {
    // Symbols are rendered at the screen's pixel ratio to stay sharp on dense displays.
    const qreal ratio = devicePixelRatioF();
    chevron_->setPixmap(
        SymbolIcons::pixmap(expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 8,
                            Palette::textQuaternary.resolve(this), ratio));
    globe_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("globe"), 11, Palette::textTertiary.resolve(this), ratio));
    setTextColor(title_, Palette::textTitle.resolve(this));
    setTextColor(count_, Palette::textPrimary.resolve(this));
}

// ---- Section ----

namespace {

QLabel* wrappedText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::regular11());
    // Wrapping makes the label's height depend on its width, which `neededHeight` asks for through
    // `heightForWidth`.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

PositionOnlineSection::PositionOnlineSection(AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), handle_(new PanelResizeHandle(this)),
      divider_(new BrowserDivider(Qt::Horizontal, Palette::borderStrong, this)),
      header_(new PositionOnlineHeader(this)), content_(new QStackedWidget(this)),
      message_(wrappedText({}, this)), tokenHint_(new QWidget(this)),
      tokenText_(wrappedText(PositionOnlineTexts::tokenHint, this)),
      connect_(new QPushButton(PositionOnlineTexts::connectLichess, this)), list_(new QListView(this)),
      model_(new PositionOnlineGamesModel(this)) {
    setObjectName(QStringLiteral("corvane.positionOnline"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(handle_);
    column->addWidget(divider_);
    column->addWidget(header_);
    column->addWidget(content_);
    giveTooltip(tooltips, handle_, PositionOnlineTexts::handleTooltip);
    giveTooltip(tooltips, header_, PositionOnlineTexts::sectionTooltip);

    // The message: 12 left and right, 6 at the bottom.
    auto* messagePage = new QWidget(content_);
    auto* messageLayout = new QVBoxLayout(messagePage);
    messageLayout->setContentsMargins(12, 0, 12, 6);
    messageLayout->addWidget(message_);
    messageLayout->addStretch(1);
    // The order of the pages, message, hint, list, must match the values of
    // `PositionOnlineContent::Kind`, because `relayout` casts the kind to a page index.
    content_->addWidget(messagePage);

    auto* hintRow = new QHBoxLayout(tokenHint_);
    hintRow->setContentsMargins(12, 0, 12, 6);
    hintRow->setSpacing(8);
    hintRow->addWidget(tokenText_, 1, Qt::AlignTop);
    connect_->setFlat(true);
    connect_->setFont(Typography::regular11());
    connect_->setCursor(Qt::PointingHandCursor);
    hintRow->addWidget(connect_, 0, Qt::AlignTop);
    hintRow->addStretch(0);
    content_->addWidget(tokenHint_);

    list_->setModel(model_);
    list_->setItemDelegate(new PositionOnlineRowDelegate(tooltips, list_));
    // Lets the view measure one row for all; it holds because the delegate's size hint is
    // constant.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The `entered` signal used below needs tracking to follow the pointer while no button is
    // pressed.
    list_->setMouseTracking(true);
    // The list and its viewport stay unfilled so that the surface painted by the section shows
    // through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    content_->addWidget(list_);

    connect(header_, &QAbstractButton::clicked, this, &PositionOnlineSection::expandToggled);
    connect(connect_, &QPushButton::clicked, this, &PositionOnlineSection::connectRequested);
    // The new height is worked out from the stored one and only announced. `storedHeight_` changes
    // when the owner hands a value back through `setStoredHeight` or `setInputs`.
    connect(handle_, &PanelResizeHandle::dragChanged, this,
            [this](double translation) { emit heightDragged(drag_.change(storedHeight_, translation)); });
    connect(handle_, &PanelResizeHandle::dragEnded, this, [this] { drag_.end(); });
    // Only a game that can be fetched is a button.
    connect(list_, &QListView::entered, this, [this](const QModelIndex& index) {
        const OnlineGameHit* hit = model_->hitAt(index);
        // The cursor belongs to the whole viewport, so each row entered has to set it again, to
        // the arrow as well.
        list_->viewport()->setCursor(hit && hit->hasPGNSource() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The view reports clicks on rows that cannot be fetched too, so the source is tested here
        // again.
        if (const OnlineGameHit* hit = model_->hitAt(index); hit && hit->hasPGNSource())
            emit openRequested(*hit);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // There is no menu over the empty area or for a game without a source.
        if (QMenu* menu = rowMenu(list_->indexAt(point), this)) {
            // `popup` returns at once, so the menu deletes itself on closing; otherwise each one
            // would stay until its parent is destroyed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list_->viewport()->mapToGlobal(point));
        }
    });
    recolor();
    relayout();
}

// The resolved colours are fixed values, so they are set once at construction and again from
// `changeEvent`.
void PositionOnlineSection::recolor() {
    setTextColor(message_, Palette::textTertiary.resolve(this));
    setTextColor(tokenText_, Palette::textPrimary.resolve(this));
    setTextColor(connect_, Palette::accent.resolve(this));
}

void PositionOnlineSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { recolor(); });
}

// Brings the stored state and the model in line but lays nothing out. Callers run `relayout`
// afterwards, as the height depends on both.
void PositionOnlineSection::takeState(const PositionOnlineState& state) {
    state_ = state;
    const bool games = state.kind == PositionOnlineState::Kind::ready &&
                       state.outcome.kind == OnlinePositionGames::Kind::games;
    // Equal hits leave the model alone, so a repeated state does not disturb the list. Any state
    // without games empties it.
    if (!games || model_->hits() != state.outcome.hits)
        model_->setHits(games ? state.outcome.hits : std::vector<OnlineGameHit>());
}

void PositionOnlineSection::setState(const PositionOnlineState& state) {
    takeState(state);
    relayout();
}

void PositionOnlineSection::setInputs(const PositionOnlineState& state, bool expanded, double storedHeight) {
    // All three values are stored before the single `relayout`, so no height is computed from a
    // mix of old and new ones.
    takeState(state);
    expanded_ = expanded;
    storedHeight_ = storedHeight;
    relayout();
}

void PositionOnlineSection::setExpanded(bool expanded) {
    expanded_ = expanded;
    relayout();
}

void PositionOnlineSection::setStoredHeight(double height) {
    storedHeight_ = height;
    relayout();
}

QMenu* PositionOnlineSection::rowMenu(const QModelIndex& index, QWidget* parent) {
    const OnlineGameHit* found = model_->hitAt(index);
    if (!found || !found->hasPGNSource())
        return nullptr;
    auto* menu = new QMenu(parent);
    // The actions keep a copy, because a new state may replace the model's hits while the menu is
    // open and leave `found` dangling.
    const OnlineGameHit hit = *found;
    menu->addAction(PositionOnlineTexts::openGame, this, [this, hit] { emit openRequested(hit); });
    menu->addAction(PositionOnlineTexts::addToLibrary, this, [this, hit] { emit addRequested(hit); });
    return menu;
}

int PositionOnlineSection::neededHeight() const {
    // Before the first layout the stack may have no useful width; the floor of 200 keeps the texts
    // from being measured as a tall, thin column.
    const int width = std::max(content_->width(), 200);
    switch (PositionOnlineContent::of(state_).kind) {
    case PositionOnlineContent::Kind::message:
        // 24 is the page's left and right margins and 6 its bottom one, so these numbers must
        // change together with those in the constructor.
        return message_->heightForWidth(width - 24) + 6;
    case PositionOnlineContent::Kind::tokenHint: {
        // Margins, the gap of 8 and the button come off the width: 300 with a button of 90 leaves
        // 178 for the text. Below 80 the text is measured as if it had 80. The taller of text and
        // button sets the row's height.
        const int textWidth = width - 24 - 8 - connect_->sizeHint().width();
        return std::max(tokenText_->heightForWidth(std::max(textWidth, 80)), connect_->sizeHint().height()) +
               6;
    }
    case PositionOnlineContent::Kind::games:
        return model_->rowCount() * PositionOnlineRowDelegate::rowHeight;
    }
    return 0;
}

int PositionOnlineSection::contentHeight() const {
    // The stored height is a ceiling, not a size: with 200 allowed, content needing 60 gets 60,
    // while a list needing 500 gets 200 and scrolls.
    const double most = drag_.shownHeight(storedHeight_);
    return std::min(neededHeight(), int(most));
}

void PositionOnlineSection::relayout() {
    const PositionOnlineContent content = PositionOnlineContent::of(state_);
    // The text must be in place before `contentHeight` runs below, since that measures this label.
    message_->setText(content.message);
    content_->setCurrentIndex(int(content.kind));
    header_->setContent(expanded_, state_);
    // The handle and the divider take turns at the top edge: an open section can be resized, a
    // folded one shows only a line.
    handle_->setVisible(expanded_);
    divider_->setVisible(!expanded_);
    content_->setVisible(expanded_);
    // Set even while folded, when the hidden stack takes no room, so the height is ready when the
    // section opens.
    content_->setFixedHeight(contentHeight());
}

void PositionOnlineSection::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void PositionOnlineSection::resizeEvent(QResizeEvent* event) {
    // The height computed next depends on the width but not on the section's own height, so the
    // resize it may cause arrives at the same value and the process settles.
    QWidget::resizeEvent(event);
    // Wrapped texts need a height that follows the width.
    content_->setFixedHeight(contentHeight());
}

} // namespace corvane
