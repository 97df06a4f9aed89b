/*
 * Builds the explorer panel once in the constructor and then only refreshes it. Owner changes come
 * in through setInputs(), which updates the model and calls rebuild(); changes of data or source
 * come through the model's changed signal, which refreshes only the content and the header. Both
 * paths end in refreshContent(), which turns the model's content into one of three stacked pages:
 * rows, a waiting line or a message. The view never flips its own collapsed flag: it asks the
 * owner through a callback and folds when the new inputs arrive. shownCollapsed_ remembers the
 * fold last drawn, so that only a real change of fold is animated.
 */
#include "app/explorer/PositionExplorerView.h"

#include "app/board/ReduceMotion.h"
#include "app/explorer/ExplorerFrameViews.h"
#include "app/explorer/ExplorerRowsView.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/HeaderRowLayout.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

// The four-iterator form of std::equal compares lengths too, so a list that gained or lost a row
// counts as different. Order matters as well: the same rows sorted differently are not the same.
bool sameRows(const QList<ExplorerRow>& a, const QList<ExplorerRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ExplorerRow& x, const ExplorerRow& y) {
        return x.san == y.san && x.count == y.count && x.whiteWins == y.whiteWins && x.draws == y.draws &&
               x.blackWins == y.blackWins && x.sources == y.sources && x.studyEntries == y.studyEntries &&
               x.lichessGames == y.lichessGames;
    });
}

} // namespace

PositionExplorerView::PositionExplorerView(Settings& settings, AppTooltips* tooltips,
                                           PositionExplorerServices services, QWidget* parent)
    : QWidget(parent), settings_(settings), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.explorer"));
    setAutoFillBackground(true);
    // The services are moved into the model here, so later code in this class reads them through
    // model_->services().
    model_ = new PositionExplorerModel(settings, std::move(services), this);
    rows_ = new ExplorerRowsModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new PaletteFill(Palette::backgroundDeep, this);
    header_->setObjectName(QStringLiteral("corvane.explorer.header"));
    header_->setMinimumHeight(headerHeight);
    auto* header = new HeaderRowLayout(6, header_);
    header->setContentsMargins(12, 10, 12, 10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    collapse_ = new QToolButton(header_);
    collapse_->setObjectName(QStringLiteral("corvane.explorer.collapse"));
    collapse_->setAutoRaise(true);
    collapse_->setFocusPolicy(Qt::NoFocus);
    collapse_->setMinimumSize(24, 24);
    collapse_->setIconSize(QSize(12, 12));
    // A click only reports the opposite of the current flag. Nothing folds until the owner passes
    // that value back through setInputs(), and without a callback the click does nothing.
    connect(collapse_, &QToolButton::clicked, this, [this] {
        if (onCollapsedChange_)
            onCollapsedChange_(!inputs_.collapsed);
    });
    titleRow->addWidget(collapse_, 0, Qt::AlignVCenter);
    title_ = new QLabel(QStringLiteral("EXPLORATEUR"), header_);
    QFont titleFont = Typography::sized(11, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    title_->setFont(titleFont);
    // The label's own hint leaves out the letter spacing.
    title_->setMinimumWidth(title_->fontMetrics().horizontalAdvance(title_->text()) + 1);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    sourceButton_ = new ExplorerSourceButton(header_);
    connect(sourceButton_, &ExplorerSourceButton::clicked, this,
            [this] { setSourcePickerVisible(!sourcePickerVisible()); });
    header->addWidget(sourceButton_);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("corvane.explorer.body"));
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    statsDivider_ = new PaletteFill(Palette::border, body_);
    statsDivider_->setFixedHeight(1);
    body->addWidget(statsDivider_);
    statsBlock_ = new QWidget(body_);
    statsBlock_->setObjectName(QStringLiteral("corvane.explorer.stats"));
    auto* stats = new QVBoxLayout(statsBlock_);
    stats->setContentsMargins(12, 10, 12, 10);
    stats->setSpacing(6);
    summary_ = new QLabel(statsBlock_);
    summary_->setObjectName(QStringLiteral("corvane.explorer.summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(Typography::sized(11, QFont::Normal));
    stats->addWidget(summary_);
    statsBar_ = new OpeningStatsBar(statsBlock_);
    stats->addWidget(statsBar_);
    body->addWidget(statsBlock_);
    mainDivider_ = new PaletteFill(Palette::border, body_);
    mainDivider_->setFixedHeight(1);
    body->addWidget(mainDivider_);

    main_ = new QStackedWidget(body_);
    // A short explorer (a low window) scrolls its message rather than cut its last lines.
    messagePane_ = new QScrollArea(main_);
    messagePane_->setObjectName(QStringLiteral("corvane.explorer.messagePane"));
    messagePane_->setFrameShape(QFrame::NoFrame);
    messagePane_->setWidgetResizable(true);
    messagePane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messagePane_->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("corvane.explorer.message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->setContentsMargins(12, 12, 12, 12);
    message_->setFont(Typography::sized(11, QFont::Normal));
    message_->setAutoFillBackground(false);
    messagePane_->setWidget(message_);
    main_->addWidget(messagePane_);
    loadingRow_ = new QWidget(main_);
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 12, 0, 12);
    loading->setSpacing(6);
    loading->addStretch(1);
    spinner_ = new BusyIndicator(12, loadingRow_);
    loading->addWidget(spinner_, 0, Qt::AlignTop);
    loadingText_ = new QLabel(loadingRow_);
    loadingText_->setFont(Typography::sized(11, QFont::Normal));
    loading->addWidget(loadingText_, 0, Qt::AlignTop);
    loading->addStretch(1);
    // The row gets a page of its own so that the stretch under it keeps it at the top. Adding it
    // to this layout reparents it, which is why refreshContent() reaches the page through
    // loadingRow_->parentWidget().
    auto* loadingPage = new QWidget(main_);
    auto* loadingStack = new QVBoxLayout(loadingPage);
    loadingStack->setContentsMargins(0, 0, 0, 0);
    loadingStack->addWidget(loadingRow_);
    loadingStack->addStretch(1);
    main_->addWidget(loadingPage);
    rowsView_ = new ExplorerRowsView(*rows_, tooltips_, main_);
    rowsView_->setDetailFactory(
        [this](const ExplorerRow& row, QWidget* parent) { return itemsUnder(row, parent); });
    main_->addWidget(rowsView_);
    body->addWidget(main_, 1);
    layout->addWidget(body_, 1);
    // The position is read at the click, not when the rows were filled. With no position, or no
    // search service supplied, the click is ignored.
    connect(rowsView_, &ExplorerRowsView::summaryActivated, this, [this] {
        const QString fen = model_->fen();
        if (!fen.isEmpty() && model_->services().openPositionSearch)
            model_->services().openPositionSearch(fen);
    });
    // A full rebuild() is not needed here: the statistics, the fold and its tooltip depend on
    // inputs_, which the model does not change.
    connect(model_, &PositionExplorerModel::changed, this, [this] {
        refreshContent();
        refreshHeader();
    });
    // The folders named by the badge and the popover may change under it.
    if (GameLibrary* library = model_->services().library)
        connect(library, &GameLibrary::foldersChanged, this, &PositionExplorerView::refreshHeader);
    // inputs_ and shownCollapsed_ both start out unfolded, so this first pass fills the widgets
    // without starting an animation.
    rebuild();
}

PositionExplorerView::ExplorerSource PositionExplorerView::source() const {
    return model_->source();
}

std::optional<PositionExplorerView::ExplorerSource> PositionExplorerView::sourceFromRaw(const QString& raw) {
    return ExplorerSources::fromRaw(raw);
}

// The library case leaves the switch for the shared return at the end, so the function returns a
// text on every path. With no default label, the compiler can warn when a new source is added.
QString PositionExplorerView::loadingText(ExplorerSource source) {
    switch (source) {
    case ExplorerSource::studies:
        return QStringLiteral("Chargement des études…");
    case ExplorerSource::lichessMasters:
    case ExplorerSource::lichessAllPlayers:
        return QStringLiteral("Consultation de Lichess…");
    case ExplorerSource::library:
        break;
    }
    return QStringLiteral("Reconstruction de l'index de la bibliothèque…");
}

QString PositionExplorerView::collectionID() const {
    return model_->collectionIDString();
}

QString PositionExplorerView::studyFolderID() const {
    return model_->studyFolderIDString();
}

// The qualified name selects the free function; unqualified, the name would resolve to this
// member, which takes no argument.
bool PositionExplorerView::isMeasurementOnly() const {
    return corvane::isMeasurementOnly(this);
}

// Asking for the state already shown does nothing, so a second popover cannot be opened over the
// first. Closing only calls close(); popover_ is cleared by the closed handler, the same path as
// when the user dismisses it.
void PositionExplorerView::setSourcePickerVisible(bool visible) {
    if (visible == sourcePickerVisible())
        return;
    if (!visible) {
        popover_->close();
        return;
    }
    // The lines are computed from the model at each opening, so they show the state of that
    // moment.
    popover_ = new ExplorerSourcePopover(ExplorerChoices::pickerLines(*model_), this);
    // The choice is handed on with the settings and not stored in this view, since the source is
    // shared by every panel.
    connect(popover_, &ExplorerSourcePopover::chosen, this,
            [this](const ExplorerChoices::PickerLine& line) { ExplorerChoices::choose(settings_, line); });
    // Closed by a choice, Escape or a click elsewhere alike.
    connect(popover_, &ExplorerSourcePopover::closed, this, [this] {
        // Cleared before the header refresh, because refreshHeader() asks sourcePickerVisible(),
        // which tests this pointer. In the other order the button would still be drawn as open.
        popover_ = nullptr;
        refreshHeader();
    });
    popover_->showUnder(sourceButton_);
    refreshHeader();
}

// Equal inputs return before anything is touched, so the owner may call this as often as it likes.
// The measuring flag goes to the model before the node, so the model already knows it must not
// load when the node arrives.
void PositionExplorerView::setInputs(PositionExplorerInputs inputs) {
    if (inputs == inputs_)
        return;
    inputs_ = std::move(inputs);
    model_->setMeasurementOnly(isMeasurementOnly());
    {
        // One content refresh for both changes.
        const QSignalBlocker block(model_);
        // Signals emitted while blocked are dropped, not queued, so the rebuild() after this scope
        // is what brings the new node on screen.
        model_->setCollapsed(inputs_.collapsed);
        model_->setNode(inputs_.node);
    }
    rebuild();
}

// Chooses the page of main_ from the model's content. The notation is set even when folded, but
// the rest waits: unfolding goes through rebuild(), which calls this again and catches up.
void PositionExplorerView::refreshContent() {
    rows_->setFrenchNotation(notationStyle(this) != NotationStyle::Style::english);
    if (inputs_.collapsed)
        return;
    const ExplorerContent content = model_->content();
    // Content of the rows kind with an empty list falls through to the message page, so an empty
    // table is never shown.
    if (content.kind == ExplorerContent::Kind::rows && !content.rows.isEmpty()) {
        // The stores tell of changes that leave this position's moves alone (an opening pass, a save).
        if (!sameRows(rows_->rows(), content.rows))
            rows_->setRows(content.rows);
        rowsView_->setSummary(model_->source(), content.total);
        main_->setCurrentWidget(rowsView_);
        return;
    }
    // Emptying the rows also resets the comparison above: when the same moves come back after a
    // wait, they differ from the empty list and are set again.
    rows_->setRows({});
    if (content.kind == ExplorerContent::Kind::loading) {
        loadingText_->setText(loadingText(model_->source()));
        main_->setCurrentWidget(loadingRow_->parentWidget());
        return;
    }
    message_->setText(content.text);
    main_->setCurrentWidget(messagePane_);
}

int PositionExplorerView::headerHeightFor(int width) const {
    return header_->heightForWidth(width);
}

// Draws the source button from two states, the badge text of the current source and whether the
// popover is open, so it must run after either changes.
void PositionExplorerView::refreshHeader() {
    sourceButton_->setState(ExplorerChoices::sourceBadgeText(*model_), sourcePickerVisible());
}

// Makes the list of games and studies shown under one row. The row and source are fixed when the
// list is made, and the handlers take both from the items model, so an item is opened by the
// source it was listed under even if the chosen source has since changed.
QWidget* PositionExplorerView::itemsUnder(const ExplorerRow& row, QWidget* parent) {
    const ExplorerSource source = model_->source();
    auto* items = new ExplorerItemsView(new ExplorerItemsModel(row, source, model_->services().studies),
                                        tooltips_, parent);
    // Gathers the callbacks at each click rather than once, so one set by setOnOpenLibraryGame()
    // or setOnOpenStudy() after the list was made is still used.
    const auto actions = [this] {
        const PositionExplorerServices& services = model_->services();
        return ExplorerItemActions{.openLibraryGame = onOpenLibraryGame_,
                                   .openStudy = onOpenStudy_,
                                   .openGamePage = services.openGamePage,
                                   .openMastersGame = services.openMastersGame,
                                   .addGameToLibrary = services.addGameToLibrary,
                                   .lichessSiteRoot = services.lichessSiteRoot};
    };
    connect(items, &ExplorerItemsView::activated, this, [this, items, actions](int index) {
        const ExplorerItemsModel& model = items->itemsModel();
        ExplorerItems::activate(model.row(), model.items().at(index), model.source(), model_->fen(),
                                model_->services().studies, actions());
    });
    connect(items, &ExplorerItemsView::addRequested, this, [items, actions](int index) {
        const ExplorerItemsModel& model = items->itemsModel();
        ExplorerItems::addToLibrary(model.row(), model.items().at(index), model.source(), actions());
    });
    return items;
}

// Brings every widget in line with inputs_. Contents and colours are refreshed before the body is
// shown or animated, so that its height is measured with the new content in place.
void PositionExplorerView::rebuild() {
    ++rebuildCount_;
    // Both flags compare the new fold with the last one drawn, and shownCollapsed_ is updated
    // straight after. Going from false to true gives collapsing once; a later rebuild for another
    // node finds true and true, and starts no animation.
    const bool collapsing = inputs_.collapsed && !shownCollapsed_;
    const bool expanding = !inputs_.collapsed && shownCollapsed_;
    shownCollapsed_ = inputs_.collapsed;
    giveTooltip(tooltips_, collapse_,
                inputs_.collapsed ? QStringLiteral("Déplier l'explorateur")
                                  : QStringLiteral("Replier l'explorateur"));
    const bool hasStats = inputs_.openingStats.has_value();
    statsDivider_->setVisible(hasStats);
    statsBlock_->setVisible(hasStats);
    if (hasStats) {
        summary_->setText(ExplorerChoices::openingStatsText(*inputs_.openingStats));
        statsBar_->setResults(inputs_.openingStats->whiteWins, inputs_.openingStats->draws,
                              inputs_.openingStats->blackWins);
    }
    refreshContent();
    refreshHeader();
    applyColors();
    // A panel that is not on screen, or a user who asked for reduced motion, gets the final state
    // at once.
    if ((collapsing || expanding) && isVisible() && !reduceMotion())
        animateBody(collapsing);
    else
        body_->setVisible(!inputs_.collapsed);
}

// Folds by animating only the body's maximum height, letting the layout squeeze it. With a body
// 300 pixels high, folding runs from 300 to 0 over collapseMs and passes 150 at half time, since
// the curve is symmetric.
void PositionExplorerView::animateBody(bool collapsing) {
    // stop() does not emit finished, so the handler of the interrupted run does not hide the body
    // or lift its limit under the new one.
    if (animation_)
        animation_->stop();
    // A folded body is hidden, so it must be shown again before its height can be seen to grow.
    body_->setVisible(true);
    // The body stretches with the panel and may be taller than its hint: with a hint of 180 and a
    // height of 300, the target is 300.
    const int full = std::max(body_->sizeHint().height(), body_->height());
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(collapseMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(collapsing ? std::max(body_->height(), 0) : 0);
    animation->setEndValue(collapsing ? 0 : full);
    connect(animation, &QVariantAnimation::valueChanged, body_,
            [body = body_](const QVariant& value) { body->setMaximumHeight(value.toInt()); });
    // Lifting the limit matters after unfolding: otherwise the body would stay capped at the
    // animated height and could not grow with the window. The final visibility is read from
    // inputs_ at this moment, not from the direction the run started with.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
        body_->setVisible(!inputs_.collapsed);
    });
    animation_ = animation;
    // The animation deletes itself when it ends or is stopped, and animation_ is a QPointer that
    // then turns null, so the check at the top of this method never meets a dangling pointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Resolves each colour against this widget's present palette, so it has to run again after a
// palette change. The chevron is a pixmap with its colour and direction drawn in, which is why
// rebuild() calls this on a fold too.
void PositionExplorerView::applyColors() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Palette::backgroundAlt.resolve(this));
    setPalette(p);
    const QColor secondary = Palette::textTertiary.resolve(this);
    setTextColor(title_, secondary);
    const QString symbol =
        inputs_.collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    collapse_->setIcon(QIcon(SymbolIcons::pixmap(symbol, 12, secondary, devicePixelRatioF())));
    collapse_->setProperty("symbolName", symbol);
    setTextColor(summary_, secondary);
    const QColor faint = Palette::textQuaternary.resolve(this);
    setTextColor(message_, faint);
    setTextColor(loadingText_, faint);
}

void PositionExplorerView::changeEvent(QEvent* event) {
    paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

// Spontaneous events come from the window system, for example when the window is minimised or
// restored. Skipping them here and in hideEvent() keeps appear() and disappear() tied to the panel
// being shown or hidden by the application.
void PositionExplorerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_->appear();
}

void PositionExplorerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        model_->disappear();
}

} // namespace corvane
