/*
 * The bottom line of a window: engine state, running batch analysis, a note for drawn dead
 * positions, open games and library size. The StatusBarPresenter functions turn model state into
 * text and fractions without touching a widget, and StatusBarView::refresh() feeds their results
 * to the labels and to BatchQueueButton, which paints itself. Model signals carry no data into the
 * view: they lead to refresh(), which reads everything again. followFocusedSession() moves the
 * per-session connections to the focused game before it refreshes, so that refresh() can rely on
 * watched_.
 */
#include "app/gamewindow/StatusBarView.h"
#include "core/util/CountText.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/state/AppState.h"
#include "app/widgets/PaintedItem.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane {

namespace {

// Presenter functions belong to no QObject class and have no tr() of their own, so the context is
// named here. A text without a translation comes back as written, in French.
QString tr(const char* text) {
    return QCoreApplication::translate("Corvane", text);
}

QFont barFont() {
    return systemFont(10, QFont::Medium);
}

} // namespace

namespace StatusBarPresenter {

// The first case that matches wins: no session gives the bare engine name, a batch run hides the
// depth, and the depth is withheld while training.
QString engineStatusText(const AnalysisViewModel* analysis, bool training) {
    const QString engine = QStringLiteral("Stockfish");
    if (!analysis)
        return engine;
    // Truncated, not rounded: a progress of 0.996 reads 99 %, so 100 % does not appear before the
    // run has got there.
    if (analysis->phase().as<AnalysisPhase::Batch>())
        return tr("Analyse globale · ") + QString::number(int(std::trunc(analysis->progress() * 100))) +
               QStringLiteral(" %");
    if (const auto& depth = analysis->enrichmentDepth(); depth && !training)
        return tr("Stockfish · profondeur ") + QString::number(*depth);
    return engine;
}

std::optional<PositionalSignals::DeadPosition> deadPositionKind(const GameSession* focused) {
    if (!focused)
        return std::nullopt;
    return PositionalSignals::deadPosition(focused->gameVM().document().currentPosition());
}

QString deadPositionNote(PositionalSignals::DeadPosition kind) {
    switch (kind) {
    case PositionalSignals::DeadPosition::bareKings:
        return tr("Nulle — les deux rois sont seuls");
    case PositionalSignals::DeadPosition::lonelyMinor:
        return tr("Nulle — matériel insuffisant");
    case PositionalSignals::DeadPosition::sameColourBishops:
        return tr("Nulle — fous de même couleur");
    }
    return {};
}

// Completed games count whole and the running one by its own share. With 2 of 4 done and the
// current game half analysed: 2/4 + 0.5/4 = 0.625. A total below 1 returns early, which also
// avoids dividing by zero, and the cap at 1 holds when completed exceeds total.
double batchProgress(qsizetype completed, int total, double currentProgress, bool hasPending) {
    if (total < 1)
        return 0;
    double done = double(completed) / total;
    if (hasPending)
        done += currentProgress / total;
    return std::min(done, 1.0);
}

QString queueCountText(qsizetype completed, int total) {
    return QStringLiteral("%1/%2").arg(completed).arg(total);
}

// Empty for no session; refresh() takes the empty text as the sign to hide the label.
QString openGamesText(qsizetype sessions) {
    if (sessions < 1)
        return {};
    return countText(sessions, u"partie ouverte", u"parties ouvertes");
}

} // namespace StatusBarPresenter

BatchQueueButton::BatchQueueButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("corvane.statusBar.queue"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// refresh() calls this for every signal it receives, so an unchanged state returns without a
// repaint. A change of progress alone only repaints; count and title also alter the width, and the
// layout must then ask for sizeHint() again.
void BatchQueueButton::setState(const QString& count, const QString& title, double progress) {
    if (count == count_ && title == title_ && progress == progress_)
        return;
    // Has to be worked out before the members below are overwritten.
    const bool resized = count != count_ || title != title_;
    count_ = count;
    title_ = title;
    progress_ = progress;
    if (resized)
        updateGeometry();
    update();
}

// Cut in the middle, so both ends of a long title stay readable. sizeHint() and paintEvent() both
// go through here and use the same font, which keeps the measured and the drawn title alike.
QString BatchQueueButton::shownTitle() const {
    return QFontMetrics(systemFont(10, QFont::Normal)).elidedText(title_, Qt::ElideMiddle, titleMaxWidth);
}

namespace {

constexpr double capsulePadX = 8;
constexpr double capsulePadY = 3;
constexpr double capsuleSpacing = 6;

} // namespace

// Adds up the row that paintEvent() draws: padding, tray symbol, count, progress bar and chevron
// with a gap between neighbours, each symbol allowed 12. Without a title that is 58 plus the
// count's width and progressWidth; a title adds its own width and one more gap. A change to the
// painted row needs the same change here.
QSize BatchQueueButton::sizeHint() const {
    const QFontMetrics count(systemFont(10, QFont::DemiBold, true));
    const QFontMetrics title(systemFont(10, QFont::Normal));
    const QString shown = shownTitle();
    double width = 2 * capsulePadX + 12 + capsuleSpacing + count.horizontalAdvance(count_) + capsuleSpacing +
                   progressWidth + capsuleSpacing + 12;
    if (!shown.isEmpty())
        width += title.horizontalAdvance(shown) + capsuleSpacing;
    return {int(std::ceil(width)), int(std::ceil(count.height() + 2 * capsulePadY))};
}

void BatchQueueButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent.resolve(this);
    // Inset by half the 0.5 pen width, so the outline is not clipped at the widget's edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const double radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, withAlpha(accent, 0.08));
    painter.setPen(QPen(withAlpha(accent, 0.2), 0.5));
    painter.drawPath(shape);

    std::vector<PaintedPart> parts{
        symbolPart(QStringLiteral("tray.full.fill"), systemFont(10, QFont::Normal), accent),
        textPart(count_, systemFont(10, QFont::DemiBold, true), Palette::textTitle.resolve(this))};
    // An empty title is left out altogether, as in sizeHint(), which then counts no gap for it.
    if (const QString shown = shownTitle(); !shown.isEmpty())
        parts.push_back(textPart(shown, systemFont(10, QFont::Normal), Palette::textPrimary.resolve(this)));
    PaintedItem lead = rowItem(std::move(parts), capsuleSpacing);
    lead.moveTo({capsulePadX, (height() - lead.rect.height()) / 2});
    lead.paint(painter);

    // The progress bar, then the chevron.
    const double barLeft = lead.rect.right() + capsuleSpacing;
    const QRectF track(barLeft, height() / 2.0 - 2, progressWidth, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 0.2));
    painter.drawRoundedRect(track, 2, 2);
    painter.setBrush(accent);
    // The fill stays inside the track because batchProgress() caps its result at 1.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * progress_, track.height())), 2, 2);
    PaintedItem chevron = rowItem({symbolPart(QStringLiteral("chevron.right.circle.fill"),
                                              systemFont(10, QFont::Normal), withAlpha(accent, 0.6))},
                                  0);
    chevron.moveTo({track.right() + capsuleSpacing, (height() - chevron.rect.height()) / 2});
    chevron.paint(painter);
}

StatusBarView::StatusBarView(AppState& appState, QWidget* parent)
    : QWidget(parent), appState_(appState), queue_(appState.services().batchQueue) {
    setObjectName(QStringLiteral("corvane.statusBar"));
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setFont(barFont());
        return l;
    };
    // Each dot is also kept in separators_, because restyle() gives the dots a different colour
    // from the other labels.
    const auto separator = [this, &label] {
        QLabel* dot = label("corvane.statusBar.separator");
        dot->setText(QStringLiteral("·"));
        separators_ << dot;
        return dot;
    };
    // Puts items into one box with its own spacing. A dot grouped with its content disappears with
    // it when the box is hidden, so no separator is left standing alone.
    const auto group = [this](std::initializer_list<QWidget*> items, int spacing) {
        auto* box = new QWidget(this);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget* item : items) {
            item->setParent(box);
            layout->addWidget(item);
        }
        return box;
    };

    cpuIcon_ = label("corvane.statusBar.cpu");
    status_ = label("corvane.session.engineStatus");
    row->addWidget(group({cpuIcon_, status_}, 4));

    queueButton_ = new BatchQueueButton(this);
    queueGroup_ = group({separator(), queueButton_}, 6);
    row->addWidget(queueGroup_);
    const QString queueHelp = tr("Voir la progression détaillée des analyses en cours");
    if (AppTooltips* tooltips = appState.services().tooltips)
        tooltips->give(queueButton_, queueHelp);
    else
        queueButton_->setAccessibleName(queueHelp);
    // The callback is tested at the click, so it may be set after construction; without one the
    // click does nothing.
    connect(queueButton_, &QAbstractButton::clicked, this, [this] {
        if (showBatchQueue_)
            showBatchQueue_(window());
    });

    deadIcon_ = label("corvane.statusBar.deadIcon");
    deadNote_ = label("corvane.statusBar.deadPosition");
    deadGroup_ = group({separator(), deadIcon_, deadNote_}, 6);
    row->addWidget(deadGroup_);
    row->addStretch(1);

    openGames_ = label("corvane.statusBar.openGames");
    booksIcon_ = label("corvane.statusBar.booksIcon");
    libraryCount_ = label("corvane.statusBar.libraryCount");
    libraryGroup_ = group({separator(), booksIcon_, libraryCount_}, 4);
    row->addWidget(group({openGames_, libraryGroup_}, 4));

    SessionsStore& sessions = appState.sessionsStore();
    connect(&sessions, &SessionsStore::sessionsChanged, this, &StatusBarView::followFocusedSession);
    connect(&sessions, &SessionsStore::focusedSessionIDChanged, this, &StatusBarView::followFocusedSession);
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, &StatusBarView::refresh);
    // The loop over a braced list compiles only while these signals share one signature.
    if (queue_)
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::completedChanged,
                            &BatchAnalysisQueue::totalChanged, &BatchAnalysisQueue::currentProgressChanged})
            connect(queue_, signal, this, &StatusBarView::refresh);
    // Needs every label and separator to exist already, hence after the layout is built. The call
    // after it fills in the first texts.
    restyle();
    followFocusedSession();
}

// Rewires only when the session differs or the connection list does not match it: handles without
// a session, or a session without handles. A repeated signal for the same session therefore does
// not connect refresh() twice.
void StatusBarView::followFocusedSession() {
    GameSession* focused = appState_.sessionsStore().focusedSession();
    if (focused != watched_ || sessionConnections_.isEmpty() != !focused) {
        for (const auto& c : sessionConnections_)
            disconnect(c);
        sessionConnections_.clear();
        watched_ = focused;
        if (focused) {
            AnalysisViewModel& analysis = focused->analysisVM();
            sessionConnections_ << connect(&analysis, &AnalysisViewModel::phaseChanged, this,
                                           &StatusBarView::refresh)
                                << connect(&analysis, &AnalysisViewModel::enrichmentDepthChanged, this,
                                           &StatusBarView::refresh)
                                << connect(&focused->document(), &GameDocument::currentNodeChanged, this,
                                           &StatusBarView::refresh)
                                << connect(focused, &GameSession::trainingChanged, this,
                                           &StatusBarView::refresh);
        }
    }
    // Runs even when the session stayed the same, since the number of open games may have changed.
    refresh();
}

void StatusBarView::refresh() {
    GameSession* focused = watched_;
    status_->setText(StatusBarPresenter::engineStatusText(focused ? &focused->analysisVM() : nullptr,
                                                          focused && focused->training()));

    // The check for pending games also guards the front() call below. While the group is hidden
    // the button keeps its last state.
    const bool pending = queue_ && !queue_->pending().empty();
    queueGroup_->setVisible(pending);
    if (pending)
        queueButton_->setState(
            StatusBarPresenter::queueCountText(qsizetype(queue_->completed().size()), queue_->total()),
            queue_->pending().front()->title(),
            StatusBarPresenter::batchProgress(qsizetype(queue_->completed().size()), queue_->total(),
                                              queue_->currentProgress(), true));

    const auto dead = StatusBarPresenter::deadPositionKind(focused);
    deadGroup_->setVisible(dead.has_value());
    deadNote_->setText(dead ? StatusBarPresenter::deadPositionNote(*dead) : QString());

    const QString open = StatusBarPresenter::openGamesText(appState_.sessionsStore().sessions().size());
    openGames_->setText(open);
    openGames_->setVisible(!open.isEmpty());
    const auto games = appState_.gameLibrary().games().size();
    libraryGroup_->setVisible(games > 0);
    libraryCount_->setText(games > 0 ? QString::number(games) : QString());
}

QString StatusBarView::engineStatus() const {
    return status_->text();
}

// isHidden() reports the flag refresh() set on the group, not whether the window is on screen, so
// the answer also holds before the bar is first shown.
QString StatusBarView::deadPositionNote() const {
    return deadGroup_->isHidden() ? QString() : deadNote_->text();
}

QString StatusBarView::openGamesText() const {
    return openGames_->isHidden() ? QString() : openGames_->text();
}

// Asks the group, because refresh() hides that and not the label itself.
QString StatusBarView::libraryCountText() const {
    return libraryGroup_->isHidden() ? QString() : libraryCount_->text();
}

bool StatusBarView::queueShown() const {
    return !queueGroup_->isHidden();
}

// Label colours and icon pixmaps are fixed when restyle() runs and must be made again for a new
// palette; paintEvent() resolves its colours at each paint.
void StatusBarView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// The search also finds the separators, so their paler colour has to be set after the general one.
void StatusBarView::restyle() {
    const qreal ratio = devicePixelRatioF();
    const QColor text = Palette::textQuaternary.resolve(this);
    for (QLabel* l : findChildren<QLabel*>())
        setTextColor(l, text);
    for (QLabel* dot : separators_)
        setTextColor(dot, Palette::textDisabled.resolve(this));
    cpuIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("cpu"), 11, text, ratio));
    deadIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("equal.circle"), 12, text, ratio));
    booksIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("books.vertical.fill"), 10, text, ratio));
}

void StatusBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::backgroundDeep.resolve(this));
    p.fillRect(QRect(0, 0, width(), 1), Palette::border.resolve(this));
}

} // namespace corvane
