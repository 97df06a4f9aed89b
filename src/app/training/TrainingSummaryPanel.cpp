/*
 * Lays out the end-of-session screen once in the constructor, then fills it from the controller's
 * session in refresh(). The figure rows, the review block and the main buttons stay for the
 * panel's life, while the rows inside the review block are deleted and made again at each refresh.
 * Clicks go straight to the controller, and nothing here changes the session itself. Long-lived
 * labels take their colours through colors_; pixmaps and review rows have theirs resolved as they
 * are made, so a palette change has to run refresh() as well.
 */
#include "app/training/TrainingSummaryPanel.h"

#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/training/TrainingPanelsModel.h"
#include "app/widgets/TabOrder.h"
#include "app/widgets/WrappingLabel.h"
#include "core/session/TrainingController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The plain format is set explicitly because a QLabel otherwise guesses, and text that looks like
// markup would be rendered as rich text.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

TrainingSummaryPanel::TrainingSummaryPanel(TrainingController& controller, AppTooltips* tooltips,
                                           QWidget* parent)
    : QWidget(parent), controller_(controller), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.training.summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(48, 48);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    auto* title = plain(QStringLiteral("Session terminée"), Typography::sized(22, QFont::Bold), this);
    colors_.add(title, Palette::textTitle);
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* figures = new QVBoxLayout();
    figures->setSpacing(6);
    // The five rows start blank and are addressed by index later: refresh() writes row i into
    // labels_[i] and values_[i] without a bounds check, so summaryRows() may give at most five. If
    // it gives fewer, the rows after them keep the text they had.
    for (int i = 0; i < 5; ++i) {
        auto* row = new QWidget(this);
        // The same fixed width for each row makes the separately centred rows line up, labels on
        // the left edge and values on the right.
        row->setFixedWidth(220);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = plain({}, Typography::sized(13, QFont::Normal), row);
        auto* value = plain({}, Typography::sized(13, QFont::DemiBold, true), row);
        value->setObjectName(QStringLiteral("corvane.training.summary.value%1").arg(i));
        colors_.add(label, Palette::textTertiary);
        colors_.add(value, Palette::textTitle);
        line->addWidget(label);
        line->addStretch();
        line->addWidget(value);
        figures->addWidget(row, 0, Qt::AlignHCenter);
        labels_.push_back(label);
        values_.push_back(value);
    }
    column->addLayout(figures);

    review_ = new QWidget(this);
    review_->setObjectName(QStringLiteral("corvane.training.summary.review"));
    review_->setMaximumWidth(280);
    auto* reviewColumn = new QVBoxLayout(review_);
    reviewColumn->setContentsMargins(0, 0, 0, 0);
    reviewColumn->setSpacing(6);
    QFont caption = Typography::sized(9, QFont::Bold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto* heading = plain(QStringLiteral("À REVOIR"), caption, review_);
    colors_.add(heading, Palette::textTertiary);
    reviewColumn->addWidget(heading);
    // The rows have a column of their own between the heading and the button, so refresh() can
    // append to it and the button still comes last.
    reviewRows_ = new QVBoxLayout();
    reviewRows_->setSpacing(6);
    reviewColumn->addLayout(reviewRows_);
    replayAll_ = new QPushButton(QStringLiteral("Revoir ces exercices"), review_);
    replayAll_->setObjectName(QStringLiteral("corvane.training.summary.replayAll"));
    connect(replayAll_, &QPushButton::clicked, this, [this] { controller_.replayFailed(); });
    reviewColumn->addSpacing(4);
    reviewColumn->addWidget(replayAll_, 0, Qt::AlignLeft);
    column->addWidget(review_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    restart_ = new QPushButton(QStringLiteral("Recommencer"), this);
    restart_->setObjectName(QStringLiteral("corvane.training.summary.restart"));
    close_ = new QPushButton(QStringLiteral("Fermer"), this);
    close_->setObjectName(QStringLiteral("corvane.training.summary.close"));
    close_->setDefault(true);
    connect(restart_, &QPushButton::clicked, this, [this] { controller_.resetToSetup(); });
    connect(close_, &QPushButton::clicked, this, [this] { controller_.quit(); });
    buttons->addStretch();
    buttons->addWidget(restart_);
    buttons->addWidget(close_);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
}

// Does nothing until there is a finished session, which lets changeEvent() call it at any moment;
// the panel then keeps what it last showed. Otherwise it can run any number of times, since it
// replaces the earlier rows instead of adding to them.
void TrainingSummaryPanel::refresh() {
    const TrainingSession* session = controller_.session();
    if (!session || !session->isFinished())
        return;
    const bool exercises = controller_.isExerciseSession();
    // One copy of the report serves the symbol, the figures, the rows and the replay button, so
    // they agree with each other.
    const std::vector<TrainingSession::ReportItem> report = session->report();
    symbolName_ =
        report.empty() ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("graduationcap.fill");
    const AdaptiveColor tint = report.empty() ? Palette::success : Palette::accent;
    // The tint and the pixel ratio are baked into the pixmap, so it has to be drawn again when
    // either changes.
    symbol_->setPixmap(SymbolIcons::pixmap(symbolName_, 48, tint.resolve(this), devicePixelRatioF()));
    const auto rows = TrainingPanelsModel::summaryRows(exercises, session->totalLines(), session->cardsSeen(),
                                                       session->cardsCorrect(),
                                                       session->wholeAccuracyPercent(), int(report.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        labels_[i]->setText(rows[i].label);
        values_[i]->setText(rows[i].value);
    }

    // Deleting a row takes it out of reviewRows_ and destroys its children, replay button
    // included. Both lists must therefore be emptied before new rows are made, or they would hold
    // dangling pointers.
    for (QWidget* row : rows_)
        delete row;
    rows_.clear();
    replayButtons_.clear();
    review_->setVisible(!report.empty());
    for (const TrainingSession::ReportItem& item : report) {
        const TrainingPanelsModel::ReportRow look =
            TrainingPanelsModel::reportRowFor(item, exercises, notationStyle(this));
        auto* row = new QWidget(review_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* symbol = new QLabel(row);
        symbol->setFixedSize(10, 10);
        symbol->setPixmap(SymbolIcons::pixmap(look.symbol, 10, look.tint.resolve(this), devicePixelRatioF()));
        auto* names = new QVBoxLayout();
        names->setSpacing(1);
        auto* title = plain({}, Typography::sized(12, QFont::Normal), row);
        title->setObjectName(QStringLiteral("corvane.training.summary.reviewTitle"));
        // Cut in the middle to 220 pixels, so both the start and the end of a long title stay
        // readable; the tooltip carries it whole. The label's own metrics are used, which is why
        // the font is set before the text.
        title->setText(title->fontMetrics().elidedText(look.title, Qt::ElideMiddle, 220));
        giveTooltip(tooltips_, title, look.title);
        // Coloured directly and not registered in colors_, because this label lives only until the
        // next refresh().
        setTextColor(title, Palette::textTitle.resolve(this));
        names->addWidget(title);
        if (!look.moves.isEmpty()) {
            // The whole path, wrapped: its middle is where lines of a study differ.
            auto* moves = new WrappingLabel(row);
            moves->setObjectName(QStringLiteral("corvane.training.summary.reviewMoves"));
            moves->setTextFormat(Qt::PlainText);
            moves->setFont(Typography::sized(11, QFont::Normal, true));
            moves->setText(look.moves);
            setTextColor(moves, Palette::textTertiary.resolve(this));
            names->addWidget(moves);
        }
        line->addWidget(symbol, 0, Qt::AlignTop);
        line->addLayout(names, 1);
        line->addSpacing(4);
        if (look.replayButton) {
            auto* replay = new QPushButton(row);
            replay->setFlat(true);
            replay->setIcon(SymbolIcons::pixmap(QStringLiteral("play.circle"), 12,
                                                Palette::accent.resolve(this), devicePixelRatioF()));
            giveTooltip(tooltips_, replay, QStringLiteral("Rejouer cet exercice"));
            // The id is captured by value, as item belongs to a report that is gone when the click
            // comes. The dereference needs studyID to be set wherever reportRowFor() asks for a
            // replay button.
            connect(replay, &QPushButton::clicked, this,
                    [this, id = *item.studyID] { controller_.replayFailed(QList<QUuid>{id}); });
            line->addWidget(replay);
            // Kept in row order, which is the order the tab chain at the end is given.
            replayButtons_.push_back(replay);
        }
        reviewRows_->addWidget(row);
        rows_.push_back(row);
    }
    replayAll_->setVisible(TrainingPanelsModel::offersReplayAll(report, exercises));
    // Rows made now would come last, after the quit bar: they go where they read.
    chainTabOrder(replayAll_->previousInFocusChain(),
                  std::vector<QWidget*>(replayButtons_.begin(), replayButtons_.end()));
}

// The callback handed to follower_ does both halves of a recolouring: colors_ handles the labels
// made in the constructor, and refresh() redraws the symbol and rebuilds the rows with newly
// resolved colours.
void TrainingSummaryPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] {
        colors_.apply(this);
        refresh();
    });
}

} // namespace corvane
