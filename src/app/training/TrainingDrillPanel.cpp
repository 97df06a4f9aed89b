/*
 * Shows the state of a running drill in a column: study, theme, status, outcome of the line,
 * engine lines, hint, counters and played moves. The constructor builds the rows once and ends
 * with refresh(), which reads the controller and its session again and rewrites them. Clicks go to
 * the controller without redrawing here, and apart from palette changes a later refresh() has to
 * be called from outside. The move chips alone are rebuilt, and chips_, chipIDs_ and the first
 * moves of the line share the same indexes. Hovering runs from eventFilter() through
 * chipHoverChanged() to refreshPreview(), which depends on those indexes.
 */
#include "app/training/TrainingDrillPanel.h"

#include "app/board/BoardTheme.h"
#include "app/inspector/EngineTabView.h"
#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/training/TrainingMovePreview.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/model/MoveLabels.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

namespace Model = TrainingPanelsModel;

QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Titles, themes and file names pass through here, so a "<" in one has to appear as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// The label stays blank until paintSymbol(), which takes its fixed width as the symbol's side: a
// label made with 13 gets a symbol of 13.
QLabel* symbolLabel(QWidget* parent, int size) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    return label;
}

void paintSymbol(QLabel* label, const QString& name, const QColor& tint) {
    label->setPixmap(SymbolIcons::pixmap(name, label->width(), tint, label->devicePixelRatioF()));
}

QWidget* divider(QWidget* parent) {
    auto* line = new PaletteFill(Palette::borderStrong, parent);
    line->setFixedHeight(1);
    return line;
}

QFont spaced(double points, QFont::Weight weight) {
    QFont font = Typography::sized(points, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// A rounded card filled with a tint, outlined when asked.
class TintedCard : public QWidget {
  public:
    TintedCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}
    // Leaving the outline out removes one set earlier, so each call describes the whole look.
    void setLook(AdaptiveColor color, double fill, std::optional<double> outline = std::nullopt) {
        color_ = color;
        fill_ = fill;
        outline_ = outline;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        QColor fill = color_.resolve(this);
        // The fill scales the colour's own alpha instead of replacing it: a colour at 0.5 with a
        // fill of 0.1 is painted at 0.05.
        fill.setAlphaF(fill.alphaF() * fill_);
        painter.fillPath(shape, fill);
        if (outline_) {
            QColor line = color_.resolve(this);
            // Unlike the fill, the outline's value replaces the colour's alpha outright.
            line.setAlphaF(*outline_);
            painter.setPen(QPen(line, 1));
            painter.drawPath(shape);
        }
    }

  private:
    double radius_;
    AdaptiveColor color_ = Palette::accent;
    double fill_ = 0.1;
    std::optional<double> outline_;
};

// Tells whether the move about to be played in the opponent's state in fact belongs to the trained
// side. Training White, if the next move leaves Black to move, White made it, so the answer is
// true; if it leaves White to move, it is an ordinary reply by Black and the answer is false.
bool isSkippingKnownMove(const TrainingSession& session) {
    if (session.state() != TrainingSession::State::opponentToMove)
        return false;
    const TrainingSession::Line& line = session.currentLine();
    const int cursor = session.cursor();
    // A cursor equal to the line's length means that every move has been played, so there is no
    // next move to look at.
    if (cursor < 0 || cursor >= int(line.size()) || !line[cursor])
        return false;
    // The position after a move has the other side to move.
    return chess::opposite(line[cursor]->position().sideToMove()) == session.currentTrainedColor();
}

} // namespace

// The controller is kept by reference and used by the button handlers and each refresh(), so it
// must outlive the panel.
TrainingDrillPanel::TrainingDrillPanel(TrainingController& controller, Services services, QWidget* parent)
    : QWidget(parent), controller_(controller), services_(services) {
    setObjectName(QStringLiteral("corvane.training.drill"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    buildStudyCard(column);

    themeChip_ = new TintedCard(9, this);
    // The member is a plain QWidget, as TintedCard is known only inside this file. The cast holds
    // because nothing else is ever assigned to it.
    static_cast<TintedCard*>(themeChip_)->setLook(Palette::accent, 0.08);
    auto* themeRow = new QHBoxLayout(themeChip_);
    themeRow->setContentsMargins(8, 4, 8, 4);
    themeRow->setSpacing(6);
    auto* tag = symbolLabel(themeChip_, 10);
    // refresh() finds this label by its name and uses the result unchecked, so the two strings
    // must change together. The same goes for bookSymbol and boltSymbol.
    tag->setObjectName(QStringLiteral("tagSymbol"));
    theme_ = plain({}, Typography::sized(11, QFont::Medium), themeChip_);
    theme_->setObjectName(QStringLiteral("corvane.training.drill.theme"));
    themeRow->addWidget(tag);
    themeRow->addWidget(theme_);
    colors_.add(theme_, Palette::textPrimary);
    column->addWidget(themeChip_, 0, Qt::AlignLeft);

    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(0, 6, 0, 6);
    statusRow->setSpacing(8);
    statusIcon_ = symbolLabel(this, 13);
    status_ = plain({}, Typography::sized(13, QFont::Normal), this);
    status_->setObjectName(QStringLiteral("corvane.training.drill.status"));
    colors_.add(status_, Palette::textTitle);
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    buildOutcomeCard(column);

    // Without settings there is no engine tab at all, so engine_ has to be tested before each use.
    engine_ = services_.settings ? new EngineTabView(*services_.settings, this) : nullptr;
    if (engine_) {
        engine_->setObjectName(QStringLiteral("corvane.training.drill.engine"));
        // The panel's width holds: long lines wrap or clip inside it.
        engine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        engine_->setTooltips(services_.tooltips);
        engine_->setOpenings(services_.openings);
        engine_->setOnEngineLineTapped(
            [this](const QStringList& sans) { controller_.selectEngineLine(sans); });
        column->addWidget(engine_);
    }

    column->addWidget(divider(this));
    // The button gets its text and enabled state from refresh(), according to the hint level and
    // the session's state.
    hint_ = new QPushButton(this);
    hint_->setObjectName(QStringLiteral("corvane.training.drill.hint"));
    connect(hint_, &QPushButton::clicked, this, [this] { controller_.requestHint(); });
    column->addWidget(hint_, 0, Qt::AlignLeft);
    column->addWidget(divider(this));

    auto* progress = new QVBoxLayout();
    progress->setSpacing(4);
    auto* heading = plain(QStringLiteral("Progression"), Typography::sized(11, QFont::Medium), this);
    heading->setContentsMargins(0, 0, 0, 2);
    colors_.add(heading, Palette::textTertiary);
    progress->addWidget(heading);
    // refresh() fills these rows by index from Model::progressRows(), which must therefore give
    // three rows at most.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout();
        auto* label = plain({}, Typography::sized(11, QFont::Normal), this);
        auto* value = plain({}, Typography::sized(12, QFont::DemiBold, true), this);
        value->setObjectName(QStringLiteral("corvane.training.drill.progress%1").arg(i));
        colors_.add(label, Palette::textTertiary);
        colors_.add(value, Palette::textTitle);
        row->addWidget(label);
        row->addStretch();
        row->addWidget(value);
        progress->addLayout(row);
        progressLabels_.push_back(label);
        progressValues_.push_back(value);
    }
    column->addLayout(progress);
    column->addWidget(divider(this));

    movesSwitch_ = new QToolButton(this);
    movesSwitch_->setObjectName(QStringLiteral("corvane.training.drill.movesSwitch"));
    movesSwitch_->setAutoRaise(true);
    movesSwitch_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    movesSwitch_->setFont(Typography::sized(12, QFont::Normal));
    colors_.add(movesSwitch_, Palette::accent);
    // Always notifies: the switch flips whatever the panel last drew.
    connect(movesSwitch_, &QToolButton::clicked, this,
            [this] { controller_.setShowTree(!controller_.showTree()); });
    column->addWidget(movesSwitch_, 0, Qt::AlignLeft);
    // Stands in for the chips when the moves are switched on but none has been played yet.
    noMoves_ = plain(Model::noMovesText, Typography::sized(11, QFont::Normal), this);
    noMoves_->setObjectName(QStringLiteral("corvane.training.drill.noMoves"));
    colors_.add(noMoves_, Palette::textDisabled);
    column->addWidget(noMoves_);
    movesBox_ = new QWidget(this);
    movesFlow_ = new MoveFlowLayout(4, std::nullopt, movesBox_);
    movesFlow_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(movesBox_);
    // The stretch takes the spare height, so the rows stay packed at the top when cards or chips
    // are hidden.
    column->addStretch();

    preview_ = new TrainingMovePreview(this);
    // When the preview closes by itself, the hover is dropped as well; otherwise the chip would
    // stay highlighted and the next refresh would bring the preview back. The id is copied first,
    // since leaving clears the hover it came from.
    connect(preview_, &RowPreviewFrame::hiddenElsewhere, this, [this] {
        if (const auto shown = hover_.current())
            chipHoverChanged(*shown, false);
    });
    // Comes last because it writes to nearly every widget created above, the preview included.
    refresh();
}

TrainingDrillPanel::~TrainingDrillPanel() {
    // Deleted here while the hover state and the chip lists still exist. Left to QWidget's
    // destructor, it would go after them, and a signal sent on its way out would reach a handler
    // that uses destroyed members.
    delete preview_;
}

void TrainingDrillPanel::buildStudyCard(QVBoxLayout* column) {
    auto* card = new TintedCard(6, this);
    card->setLook(Palette::accent, 0.1, 0.25);
    studyCard_ = card;
    studyCard_->setObjectName(QStringLiteral("corvane.training.drill.study"));
    auto* stack = new QVBoxLayout(studyCard_);
    stack->setContentsMargins(8, 6, 8, 6);
    stack->setSpacing(5);
    auto* header = new QHBoxLayout();
    header->setSpacing(5);
    auto* book = symbolLabel(studyCard_, 9);
    book->setObjectName(QStringLiteral("bookSymbol"));
    studyCaption_ = plain({}, spaced(9, QFont::Bold), studyCard_);
    studyCaption_->setObjectName(QStringLiteral("corvane.training.drill.studyCaption"));
    colors_.add(studyCaption_, Palette::textTertiary);
    header->addWidget(book);
    header->addWidget(studyCaption_);
    header->addStretch();
    stack->addLayout(header);
    studyTitle_ = plain({}, Typography::sized(13, QFont::DemiBold), studyCard_);
    studyTitle_->setObjectName(QStringLiteral("corvane.training.drill.studyTitle"));
    // The title wraps onto more lines, whereas the file name below is shortened to fit on one.
    studyTitle_->setWordWrap(true);
    colors_.add(studyTitle_, Palette::textTitle);
    stack->addWidget(studyTitle_);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* badge = new TintedCard(8, studyCard_);
    // Both values are the same white, so this faint badge does not change between light and dark.
    badge->setLook(AdaptiveColor{0xFFFFFF, 0xFFFFFF}, 0.08);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(6, 2, 6, 2);
    studyBadge_ = plain({}, Typography::sized(10, QFont::Medium), badge);
    studyBadge_->setObjectName(QStringLiteral("corvane.training.drill.studyBadge"));
    colors_.add(studyBadge_, Palette::textPrimary);
    badgeRow->addWidget(studyBadge_);
    studyFile_ = plain({}, Typography::sized(10, QFont::Normal, true), studyCard_);
    studyFile_->setObjectName(QStringLiteral("corvane.training.drill.studyFile"));
    colors_.add(studyFile_, Palette::textTertiary);
    row->addWidget(badge);
    row->addWidget(studyFile_, 1);
    stack->addLayout(row);
    column->addWidget(studyCard_);
}

void TrainingDrillPanel::buildOutcomeCard(QVBoxLayout* column) {
    // No look is set here, since refresh() picks it according to whether the outcome is a verdict.
    outcome_ = new TintedCard(3, this);
    outcome_->setObjectName(QStringLiteral("corvane.training.drill.outcome"));
    auto* stack = new QVBoxLayout(outcome_);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* leads = plain(QStringLiteral("Cette ligne mène à"), Typography::sized(11, QFont::Medium), outcome_);
    colors_.add(leads, Palette::textTertiary);
    // Kept out of the colour book: its colour depends on the outcome, so refresh() sets it each
    // time.
    outcomeEval_ = plain({}, Typography::sized(13, QFont::Bold, true), outcome_);
    outcomeEval_->setObjectName(QStringLiteral("corvane.training.drill.outcomeEval"));
    outcomeLabel_ = plain({}, Typography::sized(11, QFont::Normal), outcome_);
    colors_.add(outcomeLabel_, Palette::textTertiary);
    row->addWidget(leads);
    row->addWidget(outcomeEval_);
    row->addWidget(outcomeLabel_);
    row->addStretch();
    stack->addLayout(row);
    pointOfView_ = plain({}, Typography::sized(11, QFont::Normal), outcome_);
    colors_.add(pointOfView_, Palette::textTertiary);
    stack->addWidget(pointOfView_);
    // The bolt and its text share one widget so that a single call shows or hides both.
    punishmentRow_ = new QWidget(outcome_);
    auto* punish = new QHBoxLayout(punishmentRow_);
    punish->setContentsMargins(0, 0, 0, 0);
    punish->setSpacing(4);
    auto* bolt = symbolLabel(punishmentRow_, 11);
    bolt->setObjectName(QStringLiteral("boltSymbol"));
    punishment_ = plain(Model::punishmentText, Typography::sized(11, QFont::Normal), punishmentRow_);
    punishment_->setObjectName(QStringLiteral("corvane.training.drill.punishment"));
    punishment_->setWordWrap(true);
    colors_.add(punishment_, Palette::accent);
    punish->addWidget(bolt);
    punish->addWidget(punishment_, 1);
    stack->addWidget(punishmentRow_);
    column->addWidget(outcome_);
}

void TrainingDrillPanel::refresh() {
    TrainingSession* session = controller_.session();
    // With no session, or a finished one, the rows keep what they last showed. The preview is a
    // separate matter: it has to be closed, as the move it shows no longer belongs to a running
    // drill.
    if (!session || session->isFinished()) {
        preview_->dismiss();
        return;
    }
    const chess::Color trained = session->currentTrainedColor();
    const QColor accent = Palette::accent.resolve(this);

    const auto card =
        Model::studyCardFor(controller_.sources().has_value(), controller_.isExerciseSession(),
                            session->currentLineTitle(), trained, session->currentLineFileName());
    studyCard_->setVisible(card.has_value());
    if (card) {
        studyCaption_->setText(card->caption);
        studyTitle_->setText(card->title);
        studyBadge_->setText(card->badge);
        studyFile_->setVisible(card->fileName.has_value());
        const QString file = card->fileName.value_or(QString());
        // Cutting in the middle keeps the start of the name and its extension within 200 pixels;
        // the tooltip carries the full name.
        studyFile_->setText(studyFile_->fontMetrics().elidedText(file, Qt::ElideMiddle, 200));
        giveTooltip(services_.tooltips, studyFile_, file);
        // Symbols are painted on every refresh, as a pixmap does not follow the palette by itself.
        paintSymbol(studyCard_->findChild<QLabel*>(QStringLiteral("bookSymbol")),
                    QStringLiteral("book.closed.fill"), Palette::textTertiary.resolve(this));
        // A line of another study fades the card in again.
        const std::optional<QUuid> study = session->currentLineStudyID();
        // The first study shown does not fade, nor does a further line of the same study. Going
        // from study A to study B does, provided the panel is on screen.
        if (studyShown_ && study != studyShown_ && isVisible()) {
            auto* fade = new QGraphicsOpacityEffect(studyCard_);
            studyCard_->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", studyCard_);
            animation->setDuration(200);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            // Removing the effect also deletes it, so the card goes back to being drawn directly
            // once the fade is over.
            connect(animation, &QPropertyAnimation::finished, studyCard_,
                    [card = studyCard_] { card->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // Noted even when no fade ran, so a study change made while the panel was hidden does not
        // fade in late.
        studyShown_ = study;
    }

    const std::optional<QString> theme = session->currentLineTheme();
    // Three things are needed: an exercise session, a theme on the line, and a theme that is not
    // empty.
    themeChip_->setVisible(controller_.isExerciseSession() && theme && !theme->isEmpty());
    theme_->setText(theme.value_or(QString()));
    paintSymbol(themeChip_->findChild<QLabel*>(QStringLiteral("tagSymbol")), QStringLiteral("tag"), accent);

    // The state alone does not tell a real reply from a move of the trained side being passed
    // over, hence the extra flag.
    const Model::Status status = Model::statusFor(session->state(), trained, isSkippingKnownMove(*session));
    status_->setText(status.text);
    paintSymbol(statusIcon_, status.symbol, status.tint.resolve(this));

    outcomeShown_ = Model::outcomeCardFor(session->currentLineVerdict(), controller_.lineEndEvalText(),
                                          trained, controller_.lineEndResult());
    outcome_->setVisible(outcomeShown_.has_value());
    if (outcomeShown_) {
        QColor tone = outcomeShown_->color.resolve(this);
        tone.setAlphaF(outcomeShown_->colorOpacity);
        auto* frame = static_cast<TintedCard*>(outcome_);
        // A verdict tints the frame with its own colour, weakened by its opacity: at 0.6 the fill
        // is 0.1 × 0.6 = 0.06. Any other outcome gets the neutral surface, so its evaluation does
        // not read as a judgement.
        if (outcomeShown_->isVerdict)
            frame->setLook(outcomeShown_->color, 0.1 * outcomeShown_->colorOpacity);
        else
            frame->setLook(Palette::surface, 0.6);
        outcomeEval_->setText(outcomeShown_->evalText);
        setTextColor(outcomeEval_, tone);
        outcomeLabel_->setText(outcomeShown_->outcomeText);
        outcomeLabel_->setVisible(outcomeShown_->isVerdict);
        pointOfView_->setText(outcomeShown_->pointOfView);
        punishmentRow_->setVisible(outcomeShown_->showsPunishment);
        paintSymbol(punishmentRow_->findChild<QLabel*>(QStringLiteral("boltSymbol")),
                    QStringLiteral("bolt.fill"), accent);
    }

    if (engine_) {
        // A mated or stalemated position is never analysed: no lines will come.
        const std::optional<chess::Position> analysed = controller_.analysisPosition();
        // A position not yet known does not hide the tab: only one known to have no legal move
        // does, or the absence of a line transition.
        const bool analysing = controller_.lineTransition().has_value() &&
                               !(analysed && TrainingController::hasNoMove(*analysed));
        engine_->setVisible(analysing);
        if (analysing) {
            EngineTabInputs inputs;
            const auto& analysis = controller_.endOfLineAnalysis();
            // Until a first analysis arrives, the depth and lines keep their defaults and the tab
            // is shown without results.
            if (analysis) {
                inputs.enrichmentDepth = analysis->depth;
                inputs.liveLines = analysis->lines;
            }
            inputs.basePosition = controller_.analysisPosition().value_or(session->currentPosition());
            // The path joins the line's moves with those tried in review, to match the position
            // being analysed and not just the end of the drilled line.
            inputs.basePathSANs = session->currentLineSANs() + controller_.reviewProbeSANs();
            inputs.liveAnalysisEnabled = true;
            // A line is marked as active only while the review steps along an engine line; on the
            // drilled line the index stays unset.
            if (controller_.lineReviewStep() && !controller_.reviewTrack().isDrilled())
                inputs.activeGhostLineIndex = controller_.reviewTrack().engineLine;
            inputs.activeGhostStepIndex = controller_.activeEngineStepIndex();
            inputs.boardFlipped = trained == chess::Color::black;
            inputs.notationStyle = notationStyle(this);
            engine_->setInputs(std::move(inputs));
        }
    }

    hint_->setText(Model::hintButtonText(controller_.hintLevel()));
    hint_->setEnabled(Model::hintEnabled(session->state()));
    const auto rows =
        Model::progressRows(controller_.isExerciseSession(), session->lineNumber(), session->totalLines(),
                            session->cardsCorrect(), session->cardsSeen(), session->wholeAccuracyPercent());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        progressLabels_[i]->setText(rows[i].label);
        progressValues_[i]->setText(rows[i].value);
    }

    const bool showTree = controller_.showTree();
    movesSwitch_->setText(Model::movesSwitchText(showTree));
    movesSwitch_->setIcon(
        SymbolIcons::pixmap(Model::movesSwitchSymbol(showTree), 14, accent, devicePixelRatioF()));
    refreshMoves();
}

// Rebuilds the chips if the played moves have changed, then updates the text and highlights of all
// of them. With no session the list is empty, which removes the chips.
void TrainingDrillPanel::refreshMoves() {
    TrainingSession* session = controller_.session();
    const bool showTree = controller_.showTree();
    std::vector<MoveNode::Ptr> played;
    if (session) {
        const TrainingSession::Line& line = session->currentLine();
        // The first cursor moves of the line count as played, and the clamp keeps the range valid:
        // in a line of 12, a cursor of -1 gives none and one of 15 gives 12.
        const int upTo = std::clamp(session->cursor(), 0, int(line.size()));
        played.assign(line.begin(), line.begin() + upTo);
    }
    noMoves_->setVisible(showTree && played.empty());
    movesBox_->setVisible(showTree && !played.empty());
    std::vector<QUuid> ids;
    for (const MoveNode::Ptr& node : played)
        ids.push_back(node->id());
    const NotationStyle::Style style = notationStyle(this);
    // Chips are replaced only when the ids differ. A refresh for another reason, such as a status
    // change, keeps them, so the one under the pointer is not destroyed and its hover is not
    // disturbed.
    if (ids != chipIDs_) {
        // Deleting a widget also takes it out of its layout, so the flow needs no clearing of its
        // own.
        for (PVMoveChip* chip : chips_)
            delete chip;
        chips_.clear();
        chipIDs_ = ids;
        for (const MoveNode::Ptr& node : played) {
            auto* chip = new PVMoveChip(moveLabel(*node, style), false, false, movesBox_);
            chip->setAttribute(Qt::WA_Hover);
            // The filter is how the panel learns that the pointer enters or leaves a chip.
            chip->installEventFilter(this);
            movesFlow_->addWidget(chip);
            chips_.push_back(chip);
        }
    }
    // The ids matched or were just replaced, so chips_, chipIDs_ and played have equal lengths
    // here. The text is set again even on kept chips because the notation can change while the
    // moves do not.
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setText(moveLabel(*played[i], style));
        // The last move played is the current one: with five chips, index 4 passes since 4 + 1 =
        // 5.
        chips_[i]->setCurrentStep(i + 1 == chips_.size());
        chips_[i]->setHovered(hover_.current() == chipIDs_[i]);
    }
    refreshPreview();
}

void TrainingDrillPanel::chipHoverChanged(const QUuid& id, bool inside) {
    if (inside)
        hover_.enter(id);
    else
        hover_.leave(id);
    // All chips are updated, as moving from one to the next changes two of them.
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setHovered(hover_.current() == chipIDs_[i]);
    refreshPreview();
}

// Brings the preview in line with the hover, and can be called at any time: it shows, keeps or
// closes the preview depending on the state it finds.
void TrainingDrillPanel::refreshPreview() {
    TrainingSession* session = controller_.session();
    const auto shown = hover_.current();
    // The hovered id may belong to a chip that a rebuild has removed. The search then ends at
    // end() and the preview closes below.
    const auto at = shown ? std::find(chipIDs_.begin(), chipIDs_.end(), *shown) : chipIDs_.end();
    // isVisible() is also false when a parent is hidden, so the preview does not stay up without
    // its panel.
    if (!session || at == chipIDs_.end() || !movesBox_->isVisible()) {
        preview_->dismiss();
        return;
    }
    const std::size_t index = std::size_t(at - chipIDs_.begin());
    // A preview already open for this move is left alone, so repeated refreshes do not show it
    // again.
    if (preview_->isVisible() && preview_->content().nodeID == *shown)
        return;
    // The chip's index is also the move's index in the line, because the chips are the line's
    // first moves in order.
    const MoveNode::Ptr node = session->currentLine()[index];
    TrainingMovePreview::Content content;
    content.nodeID = *shown;
    content.position = node->position();
    // A node without a move, which has no squares to mark, leaves the last move unset.
    if (const auto move = node->move())
        content.lastMove = std::pair{chess::Square(move->from), chess::Square(move->to)};
    content.flipped = session->currentTrainedColor() == chess::Color::black;
    // Taken from the chip, so the preview uses the same notation as the text being hovered.
    content.moveText = chips_[index]->text();
    if (services_.settings)
        content.theme = BoardThemeInfo::stored(*services_.settings);
    PVMoveChip* chip = chips_[index];
    // The chip's rectangle is given in screen coordinates, so the preview can be placed without
    // knowing the panel's layout.
    preview_->show(content, QRect(chip->mapToGlobal(QPoint(0, 0)), chip->size()));
}

bool TrainingDrillPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            if (chips_[i] == watched) {
                chipHoverChanged(chipIDs_[i], event->type() == QEvent::Enter);
                break;
            }
        }
    }
    // The event is not held back, so the chip still handles its own enter and leave.
    return QWidget::eventFilter(watched, event);
}

void TrainingDrillPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The book goes first, then refresh() redoes what it does not hold: the symbols, the switch's
    // icon and the outcome's colours, each resolved against the new palette.
    follower_.follow(event, [this] {
        colors_.apply(this);
        refresh();
    });
}

} // namespace corvane
