/*
 * Creates its widgets once and then redraws them from the browser in a single refresh. Changes of
 * preview, flip, selection and list lead there, as do resizing and changes of appearance. A new
 * selection first asks the browser to load the exercise's start. Until the loaded preview's id
 * matches the previewed exercise, the placeholder takes the board's place.
 */
#include "app/exercises/ExercisePreviewPane.h"

#include "app/board/BoardTheme.h"
#include "app/board/MiniBoardView.h"
#include "app/browser/BrowserToolbarControls.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

ExercisePreviewPane::ExercisePreviewPane(ExercisesBrowserModel& browser, AppTooltips* tooltips,
                                         QWidget* parent)
    : QWidget(parent), browser_(browser) {
    setObjectName(QStringLiteral("corvane.exercises.preview"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("corvane.exercises.preview.title"));
    // Keeps a title containing something like "<b>" from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Typography::sized(14, QFont::DemiBold));
    // Room for two lines of the title font and 2 pixels more, so a long wrapped title cannot push
    // the board down.
    title_->setMaximumHeight(QFontMetrics(title_->font()).lineSpacing() * 2 + 2);
    stack->addWidget(title_);

    board_ = new MiniBoardView(this);
    board_->setObjectName(QStringLiteral("corvane.exercises.preview.board"));
    stack->addWidget(board_);
    placeholder_ = new PaletteFill(Palette::surface, this, 4);
    placeholder_->setObjectName(QStringLiteral("corvane.exercises.preview.placeholder"));
    stack->addWidget(placeholder_);

    sideRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(sideRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    side_ = new QLabel(sideRow_);
    side_->setObjectName(QStringLiteral("corvane.exercises.preview.side"));
    side_->setFont(Typography::sized(11, QFont::Medium));
    row->addWidget(side_);
    row->addStretch();
    flip_ = new QToolButton(sideRow_);
    flip_->setObjectName(QStringLiteral("corvane.exercises.preview.flip"));
    flip_->setAutoRaise(true);
    giveTooltip(tooltips, flip_, QStringLiteral("Retourner l'échiquier"));
    // The flip is held by the browser, and previewFlippedChanged is what redraws the board.
    connect(flip_, &QToolButton::clicked, this, [this] { browser_.togglePreviewFlipped(); });
    row->addWidget(flip_);
    stack->addWidget(sideRow_);
    // Takes up the spare height, so the widgets above stay together at the top.
    stack->addStretch();

    connect(&browser_, &ExercisesBrowserModel::previewChanged, this, &ExercisePreviewPane::refresh);
    connect(&browser_, &ExercisesBrowserModel::previewFlippedChanged, this, &ExercisePreviewPane::refresh);
    // Asks for the start before redrawing. One that arrives later is shown through previewChanged.
    connect(&browser_, &ExercisesBrowserModel::selectionChanged, this, [this] {
        browser_.loadPreview();
        refresh();
    });
    connect(&browser_, &ExercisesBrowserModel::shownExercisesChanged, this, &ExercisePreviewPane::refresh);
    // The connections above miss the selection that already exists, so it is loaded here.
    browser_.loadPreview();
    refresh();
}

void ExercisePreviewPane::refresh() {
    const std::optional<StudyEntry> entry = browser_.previewedExercise();
    title_->setText(entry ? entry->title : QString());
    QPalette titleColors = title_->palette();
    // The colour is resolved to a fixed value for the present appearance, so it has to be set
    // again at each refresh. Starting from the label's own palette keeps the other roles.
    titleColors.setColor(QPalette::WindowText, Palette::textTitle.resolve(this));
    title_->setPalette(titleColors);
    const auto& preview = browser_.preview();
    // The browser may still hold the preview of another exercise. Comparing ids keeps that
    // position from appearing under the new title.
    const bool loaded = entry && preview && preview->id == entry->id;
    // Board and placeholder share this side, so swapping them does not move what lies below: a
    // width of 260 gives 260 by 260. The floor of 1 keeps the squares from having no size.
    const int side = std::max(width(), 1);
    board_->setVisible(loaded);
    sideRow_->setVisible(loaded);
    placeholder_->setVisible(!loaded);
    placeholder_->setFixedSize(side, side);
    // The preview may be empty here, and the board is hidden anyway, so its inputs are left as
    // they were.
    if (!loaded)
        return;
    board_->setFixedSize(side, side);
    // The size repeats the fixed size set above and the two must agree. A stored theme that is not
    // recognised falls back to brown.
    board_->setInputs(
        {.position = preview->position,
         .flipped = browser_.boardFlipped(preview->position),
         .lastMove = std::nullopt,
         .bestMoveArrow = std::nullopt,
         .size = double(side),
         .showCoordinates = false,
         .boardTheme = BoardThemeInfo::fromRawValue(browser_.boardThemeRaw()).value_or(BoardTheme::brown),
         .colorScheme = colorSchemeOf(this)});
    side_->setText(preview->position.sideToMove() == chess::Color::white
                       ? QStringLiteral("Les Blancs jouent")
                       : QStringLiteral("Les Noirs jouent"));
    QPalette sideColors = side_->palette();
    sideColors.setColor(QPalette::WindowText, Palette::textPrimary.resolve(this));
    side_->setPalette(sideColors);
    flip_->setIcon(tintedSymbol(QStringLiteral("arrow.up.arrow.down"), this));
}

void ExercisePreviewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The squares are sized from the pane's width by hand, not by the layout, so each resize has
    // to compute them again.
    refresh();
}

void ExercisePreviewPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Label colours and the flip icon are made for one appearance and do not follow a change by
    // themselves.
    paletteFollower_.follow(event, [this] { refresh(); });
}

} // namespace corvane
