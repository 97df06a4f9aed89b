/*
 * Shows the engine's best lines for a position as rows of move chips, with a depth label, an
 * arrows toggle and a small board that previews the pointed move. New inputs enter through
 * setInputs, which first remembers the lines and then lets refresh choose one content state by the
 * pure static rules and bring the widgets in step with it. Rows report pointer moves and clicks to
 * the tab, whose hover_ drives the chip highlights, the shared hovered line index, the preview and
 * how many moves a click plays. A row's index, its place in the layout and its index in
 * shownLines_ are the same number, and the code relies on that throughout.
 */
#include "app/inspector/EngineTabView.h"

#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFollower.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/ElidedText.h"
#include "app/widgets/HeaderRowLayout.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/analysis/EvalFormat.h"
#include "core/model/ChessUtilities.h"
#include "core/openings/ECODatabase.h"
#include "core/session/GameViewModel.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

QColor colorAtAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Plain text format keeps QLabel from guessing that a string is rich text and interpreting markup
// in it.
QLabel* plainLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Asks for its text on one line, and wraps only when squeezed below it.
class OneLineFirstLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // The extra 1 is slack on top of the measured text, so that the hint is not a hair narrower
    // than the text and does not wrap it. The height is then asked for at that same width, which
    // gives the height of the single line.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const int line = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        return {line, heightForWidth(line)};
    }
};

} // namespace

// The pure rules.

std::vector<EngineLine> EngineTabView::displayedLines(const EngineTabInputs& in) {
    // The order is the rule: an annotation's best lines win over live ones, and live ones over
    // enriched ones. An empty list counts as absent in the first two steps, so the search goes on
    // past it.
    if (in.annotation && !in.annotation->bestLines.empty())
        return in.annotation->bestLines;
    if (in.liveLines && !in.liveLines->empty())
        return *in.liveLines;
    // The annotation's best lines are empty here, since the first test failed, so without enriched
    // lines this returns an empty list.
    if (in.annotation)
        return in.annotation->enrichedLines ? *in.annotation->enrichedLines : in.annotation->bestLines;
    return {};
}

// Follows the same precedence as displayedLines, so the label describes the lines on screen;
// change the two together. For instance, live lines with an enrichment depth of 18 give
// "profondeur 18", even when the annotation carries enriched lines of another depth. A finished
// position has no label, and neither has a source whose depth is not set.
std::optional<QString> EngineTabView::depthLabel(const EngineTabInputs& in) {
    const auto depthText = [](const std::optional<int>& depth) -> std::optional<QString> {
        if (!depth)
            return std::nullopt;
        return QStringLiteral("profondeur ") + QString::number(*depth);
    };
    if (EvalFormat::finishOf(in.basePosition))
        return std::nullopt;
    if (in.annotation && !in.annotation->bestLines.empty())
        return QStringLiteral("analyse complète");
    const bool live = in.liveLines && !in.liveLines->empty();
    // The annotation's own depth is used only when its enriched lines are the ones displayed.
    // While live lines are shown, or while there are no lines yet, the running depth applies.
    if (live || !in.annotation || !in.annotation->enrichedLines || in.annotation->enrichedLines->empty())
        return depthText(in.enrichmentDepth);
    return depthText(in.annotation->enrichedDepth);
}

// Three lines starting with e4, d4 and an empty move list give "3|e4,d4,?", and no lines give
// "0|". Only the number of lines and their first moves count: a change deeper in a line, or in its
// evaluation, leaves the signature as it was.
QString EngineTabView::linesSignature(const std::vector<EngineLine>& lines) {
    QStringList firsts;
    for (const EngineLine& line : lines)
        firsts << (line.moves.isEmpty() ? QStringLiteral("?") : line.moves.front());
    return QString::number(lines.size()) + QLatin1Char('|') + firsts.join(QLatin1Char(','));
}

// The tests run from strongest to weakest. The end of the game beats lines that are still present,
// and lines beat any search state. Old lines are dimmed only while a search may replace them; with
// neither a depth nor live analysis, a running analysis leaves the area blank and an idle engine
// gets the hint.
EngineTabView::ContentState EngineTabView::contentState(const EngineTabInputs& in, bool hasPreviousLines) {
    if (EvalFormat::finishOf(in.basePosition))
        return ContentState::finished;
    if (!displayedLines(in).empty())
        return ContentState::lines;
    const bool searching = in.enrichmentDepth.has_value() || in.liveAnalysisEnabled;
    if (hasPreviousLines && searching)
        return ContentState::dimmedPrevious;
    if (searching)
        return ContentState::searching;
    if (in.isAnalyzing)
        return ContentState::blank;
    return ContentState::hint;
}

// A depth below 1 is treated like a missing one, so the text never announces depth 0.
QString EngineTabView::searchingText(std::optional<int> depth) {
    if (!depth || *depth < 1)
        return QStringLiteral("Analyse en cours…");
    return QStringLiteral("Recherche en cours… profondeur ") + QString::number(*depth);
}

std::optional<QString> EngineTabView::finishedText(const chess::Position& position) {
    const auto finish = EvalFormat::finishOf(position);
    if (!finish)
        return std::nullopt;
    if (*finish == EvalFormat::Finish::stalemate)
        return EvalFormat::text(*finish) + QStringLiteral(" — partie nulle");
    // The mated side is the one to move, so White to move means that Black has won. Every finish
    // other than stalemate is worded this way.
    const bool whiteMated = position.sideToMove() == chess::Color::white;
    return EvalFormat::text(*finish) +
           (whiteMated ? QStringLiteral(" — les Noirs gagnent") : QStringLiteral(" — les Blancs gagnent"));
}

// A click plays up to and including the pointed move: with moveIndex 2 in a line of 8 the result
// is 3. If the pointer is on no chip, or on a chip of another line, the whole line counts. The
// clamp keeps the result within the line even if the hover is out of range.
int EngineTabView::playedMoveCount(const std::optional<HoverTarget>& hover, int lineIndex, int lineLength) {
    if (hover && hover->lineIndex == lineIndex)
        return std::clamp(hover->moveIndex + 1, 0, lineLength);
    return lineLength;
}

QString EngineTabView::chipText(const QString& san, NotationStyle::Style style) {
    return style == NotationStyle::Style::english ? san : localizedSAN(san);
}

// The move at moveIndex is included, so index 1 yields two moves. The second bound in the loop
// lets an index past the end simply give the whole line.
QString EngineTabView::previewMovesText(const QStringList& moves, int moveIndex, NotationStyle::Style style) {
    QStringList shown;
    for (int i = 0; i <= moveIndex && i < moves.size(); ++i)
        shown << chipText(moves[i], style);
    return shown.join(QLatin1Char(' '));
}

// The tab.

int EngineTabView::leastWidth() const {
    // Measures the two fixed wordings rather than the current label, so this width does not change
    // as the search deepens. The title and the toggle with its depth are compared, not added, so
    // the result leaves no room for both side by side.
    const QFontMetrics metrics = depth_->fontMetrics();
    const int depth = std::max(metrics.horizontalAdvance(QStringLiteral("profondeur 99")),
                               metrics.horizontalAdvance(QStringLiteral("analyse complète"))) +
                      1;
    return std::max(title_->minimumSizeHint().width(), toggle_->sizeHint().width() + headerSpacing + depth);
}

// The layout's own minimum width is capped at what the header needs, so wide rows cannot keep the
// tab from being narrowed. The height stays the layout's.
QSize EngineTabView::minimumSizeHint() const {
    const QSize least = QWidget::minimumSizeHint();
    return {std::min(least.width(), leastWidth()), least.height()};
}

EngineTabView::EngineTabView(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("corvane.engineTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new HeaderRowLayout(headerSpacing);
    title_ = plainLabel(this, Typography::semibold12());
    title_->setText(QStringLiteral("Meilleures lignes").toUpper());
    header->addWidget(title_);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(headerSpacing);
    trailing_->addStretch(1);
    header->addLayout(trailing_);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("corvane.engineArrowsToggle"));
    toggle_->setAutoRaise(true);
    // Without focus on click, using the toggle leaves the keyboard focus where it was.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setIconSize(QSize(14, 14));
    toggle_->setAccessibleName(arrowsTooltip);
    connect(toggle_, &QToolButton::clicked, this, &EngineTabView::toggleEngineArrows);
    trailing_->addWidget(toggle_);
    depth_ = plainLabel(this, Typography::medium11());
    depth_->setObjectName(QStringLiteral("corvane.engineDepth"));
    trailing_->addWidget(depth_);
    layout->addLayout(header);

    content_ = new QWidget(this);
    // One cell holds the rows and, over their top-trailing corner, the dimmed state's spinner.
    auto* contentLayout = new QGridLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    linesBox_ = new QWidget(content_);
    linesBox_->setObjectName(QStringLiteral("corvane.engineLines"));
    linesLayout_ = new QVBoxLayout(linesBox_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(12);
    contentLayout->addWidget(linesBox_, 0, 0);
    auto* spinnerHolder = new QWidget(content_);
    // The holder lies over the corner of the rows and is not hidden along with its spinner, so it
    // has to let the pointer through to the chips below.
    spinnerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerLayout = new QHBoxLayout(spinnerHolder);
    spinnerLayout->setContentsMargins(0, 4, 4, 0);
    spinner_ = new BusyIndicator(12, spinnerHolder);
    spinner_->setObjectName(QStringLiteral("corvane.engineDimmedSpinner"));
    spinner_->hide();
    spinnerLayout->addWidget(spinner_);
    contentLayout->addWidget(spinnerHolder, 0, 0, Qt::AlignTop | Qt::AlignRight);

    // This box serves the searching, finished and hint states alike; refresh hides the spinner in
    // the last two. The stretches on both sides keep the text centred.
    searching_ = new QWidget(content_);
    auto* searchingLayout = new QHBoxLayout(searching_);
    searchingLayout->setContentsMargins(0, 0, 0, 0);
    searchingLayout->setSpacing(8);
    searchingLayout->addStretch(1);
    searchingSpinner_ = new BusyIndicator(12, searching_);
    searchingSpinner_->setObjectName(QStringLiteral("corvane.engineSearchSpinner"));
    searchingLayout->addWidget(searchingSpinner_);
    status_ = new OneLineFirstLabel(searching_);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(Typography::regular11());
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignCenter);
    status_->setObjectName(QStringLiteral("corvane.engineStatus"));
    searchingLayout->addWidget(status_);
    searchingLayout->addStretch(1);
    contentLayout->addWidget(searching_, 1, 0);
    layout->addWidget(content_);
    layout->addStretch(1);

    // Keeps the icon right when the setting is changed somewhere other than this button. Passing
    // this as the context ends the connection with the tab.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(engineArrowsAllKey))
            refreshToggle();
    });
    // These two come last because they use the labels, the toggle and the rows' layout made above.
    applyColors();
    refresh();
}

EngineTabView::~EngineTabView() {
    // The preview is created at the first hover, so there may be none yet; deleting a null pointer
    // does nothing.
    delete popover_;
}

bool EngineTabView::engineArrowsAll() const {
    return settings_.boolean(QLatin1String(engineArrowsAllKey), false);
}

void EngineTabView::setGameViewModel(GameViewModel* gameVM) {
    gameVM_ = gameVM;
}

void EngineTabView::setHoveredLineIndex(HoveredLineIndex* index) {
    hoveredLineIndex_ = index;
}

void EngineTabView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    if (tooltips_)
        tooltips_->give(toggle_, arrowsTooltip);
}

void EngineTabView::setOpenings(const ECODatabase* openings) {
    openings_ = openings;
}

void EngineTabView::setOnEngineLineTapped(std::function<void(const QStringList&)> callback) {
    onEngineLineTapped_ = std::move(callback);
}

void EngineTabView::setOnEngineMovesTapped(std::function<void(const QStringList&)> callback) {
    onEngineMovesTapped_ = std::move(callback);
}

void EngineTabView::setInputs(EngineTabInputs inputs) {
    inputs_ = std::move(inputs);
    // Remembering comes first, because refresh decides from previousLines_ whether there is
    // anything to dim.
    rememberLines();
    refresh();
}

void EngineTabView::rememberLines() {
    const std::vector<EngineLine> shown = displayedLines(inputs_);
    const QString signature = linesSignature(shown);
    if (lastSignature_ == signature)
        return;
    // The signature is updated for an empty list too, while previousLines_ keeps its last filled
    // content for dimming. Going from "2|e4,d4" to "0|" therefore changes only the signature, and
    // when the two lines return they differ from "0|" and are stored afresh with their position.
    lastSignature_ = signature;
    if (!shown.empty()) {
        previousLines_ = shown;
        previousLinesPosition_ = inputs_.basePosition;
    }
}

void EngineTabView::refresh() {
    // Lines of another position would be illegal here.
    const bool hasPrevious = !previousLines_.empty() && previousLinesPosition_ == inputs_.basePosition;
    // state_ must be set before the rows are synced: syncRows may drop the hover, and the preview
    // code that follows from it reads state_.
    state_ = contentState(inputs_, hasPrevious);
    const std::optional<QString> depth = depthLabel(inputs_);
    depth_->setVisible(depth.has_value());
    depth_->setText(depth.value_or(QString()));
    refreshToggle();

    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(linesBox_->graphicsEffect());
    switch (state_) {
    case ContentState::lines:
        syncRows(displayedLines(inputs_), true);
        break;
    case ContentState::dimmedPrevious:
        syncRows(previousLines_, false);
        break;
    // The searching, blank, hint and finished states have no rows, so the existing ones are
    // deleted, not just hidden.
    default:
        syncRows({}, false);
        break;
    }
    const bool dimmed = state_ == ContentState::dimmedPrevious;
    linesBox_->setVisible(state_ == ContentState::lines || dimmed);
    linesLayout_->setSpacing(dimmed ? 0 : 12);
    linesBox_->setAttribute(Qt::WA_TransparentForMouseEvents, dimmed);
    // The effect is installed only on entering the dimmed state and removed on leaving it, so
    // repeated refreshes during a search reuse the same one.
    if (dimmed && !effect) {
        effect = new QGraphicsOpacityEffect(linesBox_);
        effect->setOpacity(0.35);
        linesBox_->setGraphicsEffect(effect);
    } else if (!dimmed && effect) {
        // The widget owns its effect and deletes it here, so the local pointer must not be used
        // afterwards.
        linesBox_->setGraphicsEffect(nullptr);
    }
    spinner_->setVisible(dimmed);
    searching_->setVisible(state_ == ContentState::searching || state_ == ContentState::hint ||
                           state_ == ContentState::finished);
    searchingSpinner_->setVisible(state_ == ContentState::searching);
    // Read at each refresh, so the status text takes up a new scale the next time it is set,
    // whereas a row takes its scale once, when it is built.
    const double scale = movesTextScale(this);
    if (state_ == ContentState::searching) {
        status_->setFont(Typography::sized(12 * scale, QFont::Normal));
        status_->setText(searchingText(inputs_.enrichmentDepth));
    } else if (state_ == ContentState::finished) {
        status_->setFont(Typography::sized(12 * scale, QFont::DemiBold));
        status_->setText(finishedText(inputs_.basePosition).value_or(QString()));
    } else if (state_ == ContentState::hint) {
        status_->setFont(Typography::sized(12 * scale, QFont::Normal));
        status_->setText(hintText);
    }
    refreshStatusColor();
    // Dimmed rows take no pointer: nothing stays pointed at.
    if (state_ != ContentState::lines)
        setHover(std::nullopt);
    // setHover returns early when the target is unchanged, yet new inputs may have altered the
    // ghost step or the moves under a still pointer. Both updates are therefore made here in any
    // case.
    refreshChipStates();
    refreshPreview();
}

std::vector<EngineLineRow*> EngineTabView::rows() const {
    std::vector<EngineLineRow*> out;
    for (int i = 0; i < linesLayout_->count(); ++i)
        if (auto* row = qobject_cast<EngineLineRow*>(linesLayout_->itemAt(i)->widget()))
            out.push_back(row);
    return out;
}

// Rows are added and removed only at the end, so the surviving ones keep their index and
// connections, and the pointer can rest on a row while its text is updated. At most maxLines rows
// are made, whatever the number of lines.
void EngineTabView::syncRows(const std::vector<EngineLine>& lines, bool interactive) {
    const int wanted = int(std::min<std::size_t>(lines.size(), maxLines));
    std::vector<EngineLineRow*> current = rows();
    while (int(current.size()) > wanted) {
        EngineLineRow* last = current.back();
        current.pop_back();
        linesLayout_->removeWidget(last);
        delete last;
    }
    while (int(current.size()) < wanted) {
        auto* row = new EngineLineRow(int(current.size()), linesBox_);
        // The connections capture the index by value; this holds because a row's index does not
        // change during its life.
        const int index = row->index();
        connect(row, &EngineLineRow::chipHovered, this,
                [this, index](int move, bool inside) { moveHoverChanged(index, move, inside); });
        connect(row, &QAbstractButton::clicked, this, [this, index] { playLine(index); });
        linesLayout_->addWidget(row);
        current.push_back(row);
    }
    const bool whiteToMove = inputs_.basePosition.sideToMove() == chess::Color::white;
    for (int i = 0; i < wanted; ++i) {
        const EngineLine& line = lines[std::size_t(i)];
        QStringList texts;
        for (const QString& san : line.moves)
            texts << chipText(san, inputs_.notationStyle);
        current[std::size_t(i)]->setLine(line, line.evalText(whiteToMove), texts);
        current[std::size_t(i)]->setActiveGhost(inputs_.activeGhostLineIndex == i);
        current[std::size_t(i)]->setEnabled(interactive);
    }
    // Holds just the lines that have a row, and dimmed ones as well, which is why playLine and
    // refreshPreview check state_ before using it. It must be assigned before the test below,
    // which looks up the pointed line in it.
    shownLines_.assign(lines.begin(), lines.begin() + wanted);
    // A pointed chip that went away no longer answers its exit.
    if (hover_ && (hover_->lineIndex >= wanted ||
                   hover_->moveIndex >= shownLines_[std::size_t(hover_->lineIndex)].moves.size()))
        setHover(std::nullopt);
}

// The one place where hover_ changes, so the shared index, the chips and the preview stay in
// agreement. Only the line is published, not the move; moving along one line publishes the same
// value again.
void EngineTabView::setHover(std::optional<HoverTarget> hover) {
    if (hover == hover_)
        return;
    hover_ = hover;
    if (hoveredLineIndex_)
        hoveredLineIndex_->setValue(hover_ ? std::optional<int>(hover_->lineIndex) : std::nullopt);
    refreshChipStates();
    refreshPreview();
}

void EngineTabView::moveHoverChanged(int lineIndex, int moveIndex, bool inside) {
    const HoverTarget target{lineIndex, moveIndex};
    if (inside)
        setHover(target);
    else if (hover_ == target)
        setHover(std::nullopt);
}

void EngineTabView::refreshChipStates() {
    for (EngineLineRow* row : rows()) {
        const int i = row->index();
        // The ghost step is marked only in the active ghost's own line. If no step is set, no chip
        // is marked, though the row may still have its ghost background.
        const bool ghost = inputs_.activeGhostLineIndex == i && inputs_.activeGhostStepIndex.has_value();
        for (std::size_t k = 0; k < row->chips().size(); ++k) {
            row->chips()[k]->setCurrentStep(ghost && *inputs_.activeGhostStepIndex == int(k));
            row->chips()[k]->setHovered(hover_ == HoverTarget{i, int(k)});
        }
    }
}

// The moves callback takes precedence and gets the line cut at the pointed chip, so pointing at
// the third move sends three moves. Only if it is not set does the line callback run, and that one
// gets the full line.
void EngineTabView::playLine(int lineIndex) {
    if (lineIndex < 0 || lineIndex >= int(shownLines_.size()) || state_ != ContentState::lines)
        return;
    const QStringList& moves = shownLines_[std::size_t(lineIndex)].moves;
    if (onEngineMovesTapped_) {
        const int n = playedMoveCount(hover_, lineIndex, int(moves.size()));
        onEngineMovesTapped_(moves.mid(0, n));
    } else if (onEngineLineTapped_) {
        onEngineLineTapped_(moves);
    }
}

void EngineTabView::toggleEngineArrows() {
    const bool on = !engineArrowsAll();
    // The new value is stored before the toggle is redrawn, since refreshToggle reads it back from
    // the settings. Turning the arrows off does not touch the ghost zone.
    settings_.setValue(QLatin1String(engineArrowsAllKey), on);
    if (on && gameVM_)
        gameVM_->setGhostZone(QStringLiteral("engine"));
    refreshToggle();
}

// The tint is drawn into the pixmap, so a change of colours, like a change of the setting, needs a
// new icon. The property keeps the symbol's name, which cannot be read back from the icon.
void EngineTabView::refreshToggle() {
    const bool on = engineArrowsAll();
    const QColor tint = on ? Palette::accent.resolve(this) : Palette::textTertiary.resolve(this);
    const QString symbol =
        on ? QStringLiteral("arrow.up.right.circle.fill") : QStringLiteral("arrow.up.right.circle");
    toggle_->setIcon(QIcon(SymbolIcons::pixmap(symbol, 14, tint, devicePixelRatioF())));
    toggle_->setProperty("symbolName", symbol);
}

// Brings the preview in line with hover_, and also runs at each refresh, so an open preview
// follows new inputs. Any state other than lines, or a target outside the shown lines, closes it.
void EngineTabView::refreshPreview() {
    if (!hover_ || state_ != ContentState::lines || hover_->lineIndex >= int(shownLines_.size())) {
        closePreview();
        return;
    }
    const int i = hover_->lineIndex;
    const int k = hover_->moveIndex;
    const QStringList& moves = shownLines_[std::size_t(i)].moves;
    if (k < 0 || k >= moves.size()) {
        closePreview();
        return;
    }
    const std::vector<EngineLineRow*> shownRows = rows();
    EnginePreviewPopover::Content content;
    // The replay starts at the position the lines belong to, and k counts from 0, so k = 0 shows
    // the board after the line's first move.
    const ChessUtilities::PlyPosition replay =
        ChessUtilities::positionAfterPly(moves, k, inputs_.basePosition);
    content.position = replay.position;
    content.lastMove = replay.lastMove;
    content.flipped = inputs_.boardFlipped;
    if (openings_) {
        // The lookup takes the whole game path: the moves that led to the base position, then the
        // line up to the pointed move. For k = 1 that adds two moves. They are passed in their
        // original notation, not in the localized form used for the chips.
        if (const auto entry = openings_->lookup(inputs_.basePathSANs + moves.mid(0, k + 1))) {
            content.ecoCode = entry->code;
            content.ecoName = entry->name;
        }
    }
    content.movesText = previewMovesText(moves, k, inputs_.notationStyle);
    content.lineIndex = i;
    if (!popover_) {
        popover_ = new EnginePreviewPopover(this);
        // Connected once, since the popover is reused. The signal names the line whose preview
        // closed, and a hover that has since moved to another line is kept.
        connect(popover_, &EnginePreviewPopover::closedElsewhere, this, [this](int line) {
            if (hover_ && hover_->lineIndex == line)
                setHover(std::nullopt);
        });
    }
    // syncRows keeps as many rows as shownLines_ has entries, so the index checked above is valid
    // here too.
    EngineLineRow* row = shownRows[std::size_t(i)];
    popover_->show(content, QRect(row->mapToGlobal(QPoint(0, 0)), row->size()));
}

void EngineTabView::closePreview() {
    if (popover_)
        popover_->dismiss();
}

// The colour depends on state_, so refresh calls this after choosing the state.
void EngineTabView::refreshStatusColor() {
    const AdaptiveColor color = state_ == ContentState::finished ? Palette::textTitle
                                : state_ == ContentState::hint   ? Palette::strokeMuted
                                                                 : Palette::textTertiary;
    setTextColor(status_, color.resolve(this));
}

// The labels are given colours already resolved for the current scheme, so this has to run again
// whenever the scheme changes.
void EngineTabView::applyColors() {
    setTextColor(title_, Palette::textTertiary.resolve(this));
    refreshStatusColor();
    setTextColor(depth_, Palette::accent.resolve(this));
    for (EngineLineRow* row : rows())
        row->applyColors();
    refreshToggle();
}

void EngineTabView::changeEvent(QEvent* event) {
    // title_ is created in the constructor, and a change event arriving before that must not reach
    // applyColors, which uses it.
    if (title_)
        paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

void EngineTabView::hideEvent(QHideEvent* event) {
    // The preview is positioned beside a row in screen coordinates, so it should not stay open
    // once that row is out of sight.
    closePreview();
    QWidget::hideEvent(event);
}

// One row.

EngineLineRow::EngineLineRow(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
    setObjectName(QStringLiteral("corvane.engineLine.%1").arg(index + 1));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    const double scale = movesTextScale(parent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    number_ = plainLabel(this, Typography::sized(10 * scale, QFont::Bold));
    number_->setFixedWidth(14);
    number_->setAlignment(Qt::AlignCenter);
    number_->setText(QString::number(index + 1));
    layout->addWidget(number_, 0, Qt::AlignVCenter);
    eval_ = plainLabel(this, Typography::monoSemibold12());
    // 44 wide, more when the font needs it, the same in every row: an evaluation is never cut.
    eval_->setFixedWidth(std::max(44, eval_->fontMetrics().horizontalAdvance(QStringLiteral("+00.00")) + 2));
    eval_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(eval_, 0, Qt::AlignVCenter);
    movesBox_ = new QWidget(this);
    flow_ = new MoveFlowLayout(4, 0, movesBox_);
    layout->addWidget(movesBox_, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    applyColors();
}

void EngineLineRow::applyColors() {
    setTextColor(number_, Palette::textTertiary.resolve(this));
    setTextColor(eval_, Palette::textTitle.resolve(this));
    update();
}

QSize EngineLineRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize EngineLineRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

// Chips are reused by position and only the difference in number is created or deleted. Each new
// chip gets the event filter once, on creation. Trimming from the back keeps a chip's place in
// chips_ equal to its move index, which eventFilter reports.
void EngineLineRow::setLine(const EngineLine&, const QString& evalText, const QStringList& chipTexts) {
    eval_->setText(evalText);
    while (chips_.size() > std::size_t(chipTexts.size())) {
        delete chips_.back();
        chips_.pop_back();
    }
    for (qsizetype k = 0; k < chipTexts.size(); ++k) {
        if (std::size_t(k) < chips_.size()) {
            chips_[std::size_t(k)]->setText(chipTexts[k]);
            continue;
        }
        auto* chip = new PVMoveChip(chipTexts[k], false, false, movesBox_);
        chip->setObjectName(QStringLiteral("corvane.engineMove.%1.%2").arg(index_ + 1).arg(k + 1));
        chip->installEventFilter(this);
        flow_->addWidget(chip);
        chips_.push_back(chip);
    }
    // New text can change a chip's width without adding or removing one, so the flow has to drop
    // its cached geometry and arrange the chips again.
    flow_->invalidate();
}

// Built before it reaches a window, the row learns the window's scheme when shown.
void EngineLineRow::showEvent(QShowEvent* event) {
    applyColors();
    QAbstractButton::showEvent(event);
}

void EngineLineRow::setActiveGhost(bool active) {
    if (active == activeGhost_)
        return;
    activeGhost_ = active;
    update();
}

// The active ghost takes precedence over the row's place, so even the first row gets the stronger
// accent. Otherwise only row 0 has a faint accent, and the others use the surface colour.
QColor EngineLineRow::backgroundColor() const {
    if (activeGhost_)
        return colorAtAlpha(Palette::accent.resolve(this), 0.22);
    if (index_ != 0)
        return colorAtAlpha(Palette::surface.resolve(this), 0.6);
    return colorAtAlpha(Palette::accent.resolve(this), 0.06);
}

// Turns a chip's Enter and Leave into its move index, found by its place in chips_. The event is
// only observed and then passed on, so the chip still handles it itself.
bool EngineLineRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const auto at = std::find(chips_.begin(), chips_.end(), watched);
        if (at != chips_.end())
            emit chipHovered(int(at - chips_.begin()), event->type() == QEvent::Enter);
    }
    return QAbstractButton::eventFilter(watched, event);
}

void EngineLineRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(shape, backgroundColor());
    if (activeGhost_) {
        painter.setPen(QPen(colorAtAlpha(Palette::accent.resolve(this), 0.7), 1));
        // A pen one unit wide is centred on its path, so the inset of 0.5 puts the border between
        // 0 and 1, inside the row, where it is not cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

// The preview.

EnginePreviewPopover::EnginePreviewPopover(QWidget* owner)
    : RowPreviewFrame(owner, QStringLiteral("corvane.enginePreview")) {
    // content_ holds what was shown last, so the signal carries the line that the closed preview
    // belonged to.
    connect(this, &RowPreviewFrame::hiddenElsewhere, this,
            [this] { emit closedElsewhere(content_.lineIndex); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // The popover always takes its layout's size hint, so it grows and shrinks as show changes the
    // texts and the opening row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    board_ = new MiniBoardView(this);
    layout->addWidget(board_);
    openingRow_ = new QWidget(this);
    openingRow_->setMaximumWidth(200);
    auto* opening = new QHBoxLayout(openingRow_);
    opening->setContentsMargins(0, 0, 0, 0);
    opening->setSpacing(4);
    const double scale = movesTextScale(owner);
    code_ = plainLabel(openingRow_, Typography::sized(10 * scale, QFont::Bold, true));
    opening->addWidget(code_, 0, Qt::AlignVCenter);
    name_ = plainLabel(openingRow_, Typography::sized(10 * scale, QFont::Normal));
    name_->setWordWrap(true);
    opening->addWidget(name_, 1, Qt::AlignVCenter);
    layout->addWidget(openingRow_);
    moves_ = plainLabel(this, Typography::sized(11 * scale, QFont::Normal, true));
    moves_->setWordWrap(true);
    moves_->setMaximumWidth(200);
    layout->addWidget(moves_);
}

void EnginePreviewPopover::show(const Content& content, const QRect& rowGlobalBounds) {
    // Stored first, so that a closing signal from here on names the new line.
    content_ = content;
    MiniBoardInputs board;
    board.position = content.position;
    board.flipped = content.flipped;
    board.lastMove = content.lastMove;
    board.size = content.boardSize;
    // The scheme and the colours below are taken from the owner, so the preview matches the tab it
    // belongs to.
    board.colorScheme = colorSchemeOf(owner());
    board_->setInputs(board);
    board_->setFixedSize(content.boardSize, content.boardSize);

    openingRow_->setVisible(content.ecoCode.has_value());
    code_->setText(content.ecoCode.value_or(QString()));
    setTextColor(code_, Palette::accent.resolve(owner()));
    // What remains of the row's 200 after the spacing of 4 and the code; a code 26 wide leaves
    // 170. The code's text must be set before it is measured. At least 40 is kept, and the name is
    // then shortened to two lines.
    const int nameWidth = 200 - 4 - code_->sizeHint().width();
    name_->setText(
        elidedLines(content.ecoName.value_or(QString()), name_->font(), std::max(40, nameWidth), 2));
    setTextColor(name_, Palette::textPrimary.resolve(owner()));
    moves_->setText(elidedLines(content.movesText, moves_->font(), 200, content.movesMaxLines));
    setTextColor(moves_, Palette::textTertiary.resolve(owner()));
    // Placement comes last, once the board size and the texts are set, because they decide how
    // large the popover is.
    if (content.below)
        showBelow(rowGlobalBounds);
    else
        showBeside(rowGlobalBounds);
}

} // namespace corvane
