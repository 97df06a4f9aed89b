/*
 * Paints and drives the button that starts a game's analysis, and launches the tree analysis of a
 * study when its document gets a file. Queue, session and study store signals lead to refresh(),
 * which gathers one snapshot through inputs(). The pure functions of GameDetailToolbarAnalysis
 * turn that snapshot into a state, a help text and the enabled flag. The state then gives the
 * painted text and a wider reserved text, so the button keeps its width while figures change. The
 * session is held by reference beside a guard, alive_, which has to be tested before the reference
 * is used.
 */
#include "app/gamewindow/GameDetailToolbarAnalysis.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/studies/StudiesStore.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <cmath>

namespace corvane {

namespace {

using Kind = AnalyseBoutonLibelle::Etat::Kind;

constexpr int contentSpacing = 4;
constexpr int spinnerSize = 12;
constexpr int symbolSize = 14;
constexpr int horizontalPadding = 8;
// The widest numbers each text reserves room for.
constexpr int referencePercent = 100;
constexpr int referenceRank = 99;

// Truncates rather than rounds, so 0.999 gives 99 and the text does not read 100 before the work
// is complete.
int wholePercent(double fraction) {
    return int(std::trunc(fraction * 100));
}

QString percentText(const QString& prefix, int value) {
    return prefix + QString::number(value) + QStringLiteral(" %");
}

} // namespace

// The spinner and symbol() exclude each other: the three kinds listed here get no symbol, and the
// two others get one. contentSize() and paintEvent() rely on this to place a single mark before
// the text.
bool AnalyseBoutonLibelle::showsSpinner() const {
    return etat.kind == Kind::file || etat.kind == Kind::local || etat.kind == Kind::branches;
}

std::optional<QString> AnalyseBoutonLibelle::symbol() const {
    if (etat.kind == Kind::attente)
        return QStringLiteral("hourglass");
    if (etat.kind == Kind::repos)
        return QStringLiteral("cpu");
    return std::nullopt;
}

QString AnalyseBoutonLibelle::text() const {
    // A missing value counts as 0 here; the branches case tests for it separately, so that an
    // unknown total is not shown as 0 %.
    const int value = etat.value.value_or(0);
    switch (etat.kind) {
    case Kind::file:
        return percentText(libelle ? QStringLiteral("Analyse en file · ") : QString(), value);
    case Kind::attente:
        // Without the label the rank is dropped too, leaving the hourglass alone. reservedText()
        // returns an empty string in the same case, so no gap is kept beside the symbol.
        return libelle ? QStringLiteral("En file · #") + QString::number(value) : QString();
    case Kind::local:
        return percentText(QString(), value);
    case Kind::branches:
        if (!etat.value)
            return libelle ? QStringLiteral("Branches…") : QStringLiteral("…");
        return percentText(libelle ? QStringLiteral("Branches · ") : QString(), value);
    case Kind::repos:
        return libelle ? QStringLiteral("Analyser") : QString();
    }
    return {};
}

// Mirrors text() case by case with the reference numbers in place of the current ones. A change to
// a wording in one has to be made in the other, or the painted text no longer matches the room
// kept for it.
QString AnalyseBoutonLibelle::reservedText() const {
    switch (etat.kind) {
    case Kind::file:
        return percentText(libelle ? QStringLiteral("Analyse en file · ") : QString(), referencePercent);
    case Kind::attente:
        return libelle ? QStringLiteral("En file · #") + QString::number(referenceRank) : QString();
    case Kind::local:
        return percentText(QString(), referencePercent);
    // The text without a value also gets the room of "100 %", so the button does not change width
    // when the first percentage arrives.
    case Kind::branches:
        return percentText(libelle ? QStringLiteral("Branches · ") : QString(), referencePercent);
    case Kind::repos:
        // This text carries no number, so it is its own reservation.
        return text();
    }
    return {};
}

namespace GameDetailToolbarAnalysis {

// The order of the tests sets the priority: a queue run of this game, then its wait in the queue,
// then a local run, then a branch run. A game that waits while its branches are analysed therefore
// shows its rank.
AnalyseBoutonLibelle::Etat analysisEtat(const AnalysisButtonInputs& in) {
    using Etat = AnalyseBoutonLibelle::Etat;
    if (in.progress)
        return Etat::file(wholePercent(*in.progress));
    if (in.position)
        return Etat::attente(*in.position + 1);
    // The queue position counts from 0 and the shown rank from 1: position 0 reads "#1".
    if (in.localRunning)
        return Etat::local(wholePercent(in.localProgress));
    if (!in.branchRunning)
        return Etat::repos();
    // A total below 1 would make the division below meaningless, so the state carries no value
    // until there is a total.
    if (!in.branchPhase.isRunning() || in.branchPhase.total() < 1)
        return Etat::branches(std::nullopt);
    // The cast keeps the division out of integers: 1 of 3 gives 33, where an integer quotient
    // would give 0.
    return Etat::branches(int(std::trunc(double(in.branchPhase.done()) / in.branchPhase.total() * 100)));
}

QString analysisHelp(const AnalysisButtonInputs& in) {
    if (in.progress)
        return QStringLiteral("La file d'analyse traite cette partie (") +
               QString::number(wholePercent(*in.progress)) +
               QStringLiteral(" %). Les annotations apparaîtront automatiquement à la fin.");
    if (in.position)
        return QStringLiteral("Cette partie est en attente dans la file d'analyse (position ") +
               QString::number(*in.position + 1) + QStringLiteral(").");
    if (in.hasAnnotations)
        return QStringLiteral("Re-analyser la partie de zéro (purge le cache d'analyse)");
    return QStringLiteral("Analyser la partie");
}

// A game that merely waits in the queue, or whose branches are being analysed, leaves the button
// enabled.
bool analysisEnabled(const AnalysisButtonInputs& in) {
    return !in.localRunning && !in.progress;
}

// Forces a new analysis unless the game already waits in the queue; position 0 counts as waiting,
// hence the test on presence and not on the number.
bool primaryActionForces(const AnalysisButtonInputs& in) {
    return !in.position.has_value();
}

} // namespace GameDetailToolbarAnalysis

AnalysisButton::AnalysisButton(GameSession& session, QWidget* parent)
    : QToolButton(parent), session_(session), alive_(&session) {
    setObjectName(QStringLiteral("corvane.toolbar.analysis"));
    setPopupMode(QToolButton::MenuButtonPopup);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("corvane.toolbar.analysisMenu"));
    // The entries depend on the state at the moment of opening, so the menu is rebuilt each time.
    // Clearing it first also deletes the former actions and their connections, since the menu owns
    // them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        fillMenu(*menu);
    });
    setMenu(menu);
    connect(this, &QToolButton::clicked, this, &AnalysisButton::runPrimaryAction);
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make a full turn, about 960 ms at this interval.
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update();
    });
    AnalysisViewModel& analysis = session.analysisVM();
    for (auto signal : {&AnalysisViewModel::phaseChanged, &AnalysisViewModel::annotationsChanged})
        connect(&analysis, signal, this, &AnalysisButton::refresh);
    connect(&session.document(), &GameDocument::fileURLChanged, this, &AnalysisButton::refresh);
    refresh();
}

void AnalysisButton::setServices(Services services) {
    // Drops the links to the former services first; otherwise they would go on refreshing the
    // button, and passing the same service twice would refresh it twice per signal.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    services_ = std::move(services);
    if (BatchAnalysisQueue* queue = services_.queue)
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentProgressChanged,
                            &BatchAnalysisQueue::currentVMChanged})
            connections_.push_back(connect(queue, signal, this, &AnalysisButton::refresh));
    if (StudyAnalysisStore* store = services_.studyAnalysis)
        for (auto signal : {&StudyAnalysisStore::runningKeyChanged, &StudyAnalysisStore::phaseChanged,
                            &StudyAnalysisStore::entriesChanged})
            connections_.push_back(connect(store, signal, this, &AnalysisButton::refresh));
    refresh();
}

void AnalysisButton::setLibelle(bool libelle) {
    if (libelle == libelle_)
        return;
    libelle_ = libelle;
    refresh();
}

AnalysisButtonInputs AnalysisButton::inputs() const {
    AnalysisButtonInputs in;
    // Once the session is gone its reference must not be touched, so the default inputs are
    // returned.
    if (!alive_)
        return in;
    const GameDocument& doc = session_.document();
    if (const BatchAnalysisQueue* queue = services_.queue) {
        in.progress = queue->progressIfAnalyzing(doc);
        in.position = queue->queuePosition(doc);
    }
    const AnalysisViewModel& analysis = session_.analysisVM();
    if (analysis.phase().as<AnalysisPhase::Batch>()) {
        in.localRunning = true;
        in.localProgress = analysis.progress();
    }
    if (const StudyAnalysisStore* store = services_.studyAnalysis) {
        // The store's running key may belong to another document, so it is compared with this
        // one's. The phase below is copied in any case, but analysisEtat() reads it only when this
        // flag is set.
        in.branchRunning = store->runningKey() && *store->runningKey() == StudyAnalysisStore::storageKey(doc);
        in.branchPhase = store->phase();
    }
    in.hasAnnotations = !analysis.annotations().empty();
    return in;
}

AnalyseBoutonLibelle AnalysisButton::label() const {
    return {GameDetailToolbarAnalysis::analysisEtat(inputs()), libelle_};
}

// Finds the study entry whose file is this document's, comparing cleaned absolute paths so that
// "/a/b/../c" and "/a/c" match. Gives nothing for a document without a local file; the first match
// wins.
std::optional<StudyEntry> AnalysisButton::studyEntry() const {
    if (!alive_ || !services_.studies)
        return std::nullopt;
    const std::optional<QUrl>& url = session_.document().fileURL();
    if (!url || !url->isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(QFileInfo(url->toLocalFile()).absoluteFilePath());
    for (const StudyEntry& entry : services_.studies->entries())
        if (QDir::cleanPath(QFileInfo(entry.fileURL).absoluteFilePath()) == path)
            return entry;
    return std::nullopt;
}

void AnalysisButton::enqueueAnalysis(bool force) {
    if (alive_ && services_.queue)
        services_.queue->enqueue(session_.sharedDocument(), force);
}

void AnalysisButton::runPrimaryAction() {
    // Takes a fresh snapshot, since this also serves the menu entry and the state may have changed
    // after the menu opened.
    const AnalysisButtonInputs in = inputs();
    if (GameDetailToolbarAnalysis::analysisEnabled(in))
        enqueueAnalysis(GameDetailToolbarAnalysis::primaryActionForces(in));
}

void AnalysisButton::startBranchAnalysis(bool force) {
    if (alive_ && services_.studyAnalysis)
        services_.studyAnalysis->start(session_.document(), studyEntry(), force);
}

void AnalysisButton::fillMenu(QMenu& menu) {
    const AnalysisButtonInputs in = inputs();
    QAction* analyse = menu.addAction(SymbolIcons::icon(QStringLiteral("cpu")),
                                      QStringLiteral("Analyser la partie (ligne principale)"));
    analyse->setEnabled(GameDetailToolbarAnalysis::analysisEnabled(in));
    connect(analyse, &QAction::triggered, this, &AnalysisButton::runPrimaryAction);
    if (!alive_ || !session_.document().isStudy())
        return;
    menu.addSeparator();
    // While this document's branches are being analysed, stopping replaces the entries that start
    // a run.
    if (in.branchRunning) {
        QAction* stop = menu.addAction(SymbolIcons::icon(QStringLiteral("stop.circle")),
                                       QStringLiteral("Arrêter l'analyse des branches"));
        // Captures the store itself, so the entry cancels the one the menu was filled from even if
        // setServices() has replaced it since.
        connect(stop, &QAction::triggered, this, [store = services_.studyAnalysis] {
            if (store)
                store->cancel();
        });
        return;
    }
    QAction* all = menu.addAction(SymbolIcons::icon(QStringLiteral("arrow.triangle.branch")),
                                  QStringLiteral("Analyser toutes les branches"));
    connect(all, &QAction::triggered, this, [this] { startBranchAnalysis(false); });
    const StudyAnalysisStore* store = services_.studyAnalysis;
    const std::optional<StudyTreeAnalysis> current =
        store ? store->currentAnalysis(session_.document()) : std::nullopt;
    // Starting afresh is offered only when there are verdicts to replace; an analysis with both
    // lists empty does not count.
    if (current && (!current->moveVerdicts.empty() || !current->lineVerdicts.empty())) {
        QAction* fresh = menu.addAction(SymbolIcons::icon(QStringLiteral("arrow.clockwise")),
                                        QStringLiteral("Ré-analyser les branches à neuf"));
        connect(fresh, &QAction::triggered, this, [this] { startBranchAnalysis(true); });
    }
}

// The single point where a change of state reaches the widget. A new state may reserve another
// width, so the layout is told as well as the painting.
void AnalysisButton::refresh() {
    const AnalysisButtonInputs in = inputs();
    setEnabled(GameDetailToolbarAnalysis::analysisEnabled(in));
    const QString help = GameDetailToolbarAnalysis::analysisHelp(in);
    if (services_.tooltips)
        services_.tooltips->give(this, help);
    else
        setAccessibleName(help);
    updateSpinner();
    updateGeometry();
    update();
}

void AnalysisButton::updateSpinner() {
    // No timer runs for a button nobody sees.
    if (label().showsSpinner() && isVisible())
        spinner_.start();
    else
        spinner_.stop();
}

// refresh() leaves the timer stopped while the button is hidden, so a run that began meanwhile
// gets its spinner here.
void AnalysisButton::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    updateSpinner();
}

void AnalysisButton::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    spinner_.stop();
}

// Measures the reserved text, not the current one. With nothing reserved, the gap is left out and
// the width is that of the mark alone.
QSize AnalysisButton::contentSize(const AnalyseBoutonLibelle& label) const {
    const QFontMetrics metrics(font());
    int width = label.showsSpinner() ? spinnerSize : symbolSize;
    const QString reserved = label.reservedText();
    if (!reserved.isEmpty())
        width += contentSpacing + metrics.horizontalAdvance(reserved);
    return {width, std::max(symbolSize, metrics.height())};
}

QSize AnalysisButton::sizeHint() const {
    return sizeHintFor(libelle_);
}

// Measures the button with or without its label, whatever its present mode, so a caller can
// compare both widths without switching it. A lone symbol asks for 14 + 2 * 8 = 30 pixels before
// the style's additions.
QSize AnalysisButton::sizeHintFor(bool libelle) const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QSize content = contentSize({GameDetailToolbarAnalysis::analysisEtat(inputs()), libelle}) +
                          QSize(2 * horizontalPadding, 8);
    // The style adds the menu part and the frame.
    option.text.clear();
    option.icon = QIcon();
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

void AnalysisButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws just the button's frame and fill; text and mark are painted by hand below,
    // to follow the reserved width.
    option.text.clear();
    option.icon = QIcon();
    // The prominent button of the row: the accent's fill.
    const QColor accent = Palette::accent.resolve(this);
    option.palette.setColor(QPalette::Button, accent);
    option.palette.setColor(QPalette::ButtonText, Qt::white);
    p.drawComplexControl(QStyle::CC_ToolButton, option);
    // The style's own arrow does not show on the accent fill.
    const QRect menuArea =
        style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
    if (menuArea.width() > 0) {
        // The arrow shrinks with a narrow menu part and is at most 8 pixels wide.
        const int side = std::min(8, menuArea.width());
        p.drawPixmap(
            QPoint(menuArea.center().x() - side / 2 + 1, menuArea.center().y() - side / 2),
            SymbolIcons::pixmap(QStringLiteral("chevron.down"), side, Qt::white, devicePixelRatioF()));
    }

    const QRect area = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    const AnalyseBoutonLibelle current = label();
    const QSize content = contentSize(current);
    // Centres the reserved width, so the mark and the start of the text stay put while the digits
    // change.
    int x = area.left() + (area.width() - content.width()) / 2;
    const int midY = area.center().y();
    // Disabled only while this game's run goes on: its figure must stay legible.
    const QColor ink(Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    if (current.showsSpinner()) {
        // The circle is inset by one pixel on each side: 10 pixels across plus a 1.6 pen stays
        // within the 12 of the spinner's box.
        const QRectF circle(x + 1, midY - spinnerSize / 2.0 + 1, spinnerSize - 2, spinnerSize - 2);
        QColor faint = ink;
        faint.setAlphaF(0.3f);
        p.setPen(QPen(faint, 1.6));
        p.drawEllipse(circle);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes
        // the 100 degree arc turn clockwise.
        p.drawArc(circle, -spinnerAngle_ * 16, 100 * 16);
        x += spinnerSize;
    } else if (const auto symbol = current.symbol()) {
        const QPixmap pixmap = SymbolIcons::pixmap(*symbol, symbolSize, ink, devicePixelRatioF());
        p.drawPixmap(QPoint(x, midY - symbolSize / 2), pixmap);
        x += symbolSize;
    }
    const QString text = current.text();
    if (!text.isEmpty()) {
        x += contentSpacing;
        p.setPen(ink);
        const int reservedWidth = fontMetrics().horizontalAdvance(current.reservedText());
        p.drawText(QRect(x, area.top(), reservedWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
    }
}

// The cache is kept as a reference and must outlive the watcher. The first check runs at once, so
// a document that already has its file needs no signal.
StudyAnalysisWatcher::StudyAnalysisWatcher(GameDocument& document, StudyAnalysisStore& store,
                                           StudiesStore* studies, EvaluationCaching& cache, QObject* parent)
    : QObject(parent), document_(&document), store_(&store), studies_(studies), cache_(cache) {
    connect(&document, &GameDocument::fileURLChanged, this, &StudyAnalysisWatcher::check);
    check();
}

void StudyAnalysisWatcher::check() {
    if (!document_ || !store_)
        return;
    const std::optional<QUrl>& url = document_->fileURL();
    const std::optional<QString> path = url ? std::optional(url->toLocalFile()) : std::nullopt;
    // Lets one run through per path. The first_ flag is needed because path_ starts empty, which
    // would otherwise equal the path of a document without a file and skip its first check.
    if (!first_ && path == path_)
        return;
    first_ = false;
    // Recorded before the study test, so a document that is not a study is not examined again
    // until its path changes.
    path_ = path;
    if (!document_->isStudy())
        return;
    // Stays empty without a studies store, a file or a match; the run starts all the same. When
    // several entries match, the last one is used.
    std::optional<StudyEntry> entry;
    if (studies_ && path)
        for (const StudyEntry& e : studies_->entries())
            if (QFileInfo(e.fileURL).absoluteFilePath() == QFileInfo(*path).absoluteFilePath())
                entry = e;
    ++runs_;
    store_->run(*document_, entry, cache_);
}

} // namespace corvane
