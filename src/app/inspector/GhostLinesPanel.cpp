/*
 * Shows a list of move lines with score, badge and clickable move chips, plus a board preview
 * beside the hovered row. setInfo brings in new lines: it matches row widgets to them, fills in
 * their state, starts a scroll if the active line changed and refreshes the preview. From then on
 * rows_ and info_.lines run in parallel, and the index a row sends with its signals is looked up
 * in both. A row turns mouse events on its chips into signals, which the panel answers with a
 * preview, a delayed selection, an immediate exploration or a menu. A change of notation or new
 * scores go through refreshRows, which rewrites the rows' state but keeps the widgets.
 */
#include "app/inspector/GhostLinesPanel.h"

#include "app/board/BoardOverlayAssembly.h"
#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BranchColor.h"
#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/widgets/PaintedItem.h"
#include "core/analysis/EvalFormat.h"
#include "core/model/ChessUtilities.h"
#include "core/model/NotationStyle.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineActions.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a label holding something
// like a tag would be rendered as markup.
QLabel* plainText(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// Pure parts.

QString GhostLinesPanel::displayedSAN(const QString& san, const Settings& settings) {
    // Only the exact value "english" leaves the move as it is; any other stored value takes the
    // localized form.
    const QString style = settings.string(QLatin1String(NotationStyle::settingsKey));
    return style == QLatin1String("english") ? san : localizedSAN(san);
}

// Splits the line after activeIndex, which is itself counted as played. With the moves e4 e5 Nf3
// and activeIndex 1, the first run is "e4 e5" and the second " Nf3", with the separating space
// kept in the second so the runs can simply be joined.
std::vector<MoveLineRun> GhostLinesPanel::colouredMoveLine(const QStringList& moves, int activeIndex,
                                                           const Settings& settings) {
    // The clamp covers both ends: -1 gives 0 played moves, and an index past the end gives the
    // whole line as played.
    const qsizetype played = std::clamp<qsizetype>(qsizetype(activeIndex) + 1, 0, moves.size());
    QStringList head, tail;
    for (qsizetype i = 0; i < moves.size(); ++i)
        (i < played ? head : tail) << displayedSAN(moves[i], settings);
    // The primary run is there even when no move is played, so callers get at least one run,
    // possibly with empty text.
    std::vector<MoveLineRun> runs{{head.join(QLatin1Char(' ')), MoveLineTone::primary}};
    if (!tail.isEmpty())
        runs.push_back({QLatin1Char(' ') + tail.join(QLatin1Char(' ')), MoveLineTone::secondary});
    return runs;
}

AdaptiveColor GhostLinesPanel::toneColour(MoveLineTone tone) {
    return tone == MoveLineTone::primary ? Palette::textTitle : Palette::textTertiary;
}

// The text is escaped because the result is shown as rich text. Both values go into one arg call,
// so a percent sign in the move text is not taken for a placeholder.
QString GhostLinesPanel::moveLineHtml(const std::vector<MoveLineRun>& runs, ColorScheme scheme) {
    QString html;
    for (const MoveLineRun& run : runs)
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(toneColour(run.tone).resolve(scheme).name(), run.text.toHtmlEscaped());
    return html;
}

// The sign turns a score counted for the side to move into White's view, and a mate takes
// precedence over cp. A cp of 45 with Black to move becomes -45 and gets the warning colour. The
// neutral band lies strictly between -30 and 30: 30 itself is success, -30 is already warning and
// -100 is danger.
AdaptiveColor GhostLinesPanel::scoreColour(const GhostLineScorer::Score& score) {
    const double sign = score.whiteToMove ? 1 : -1;
    if (score.mate)
        return sign * *score.mate >= 1 ? Palette::success : Palette::danger;
    if (!score.cp)
        return Palette::textTertiary;
    const double x = sign * *score.cp;
    if (x >= 30)
        return Palette::success;
    if (x > -30)
        return Palette::textTertiary;
    if (x > -100)
        return Palette::warning;
    return Palette::danger;
}

// Applies the same sign rule as scoreColour, so text and colour agree. The optionals are copies,
// which leaves the caller's score unchanged; with neither value set the text can fall back to
// "0.0".
QString GhostLinesPanel::scoreText(const GhostLineScorer::Score& score) {
    const double sign = score.whiteToMove ? 1 : -1;
    std::optional<double> cp = score.cp;
    std::optional<int> mate = score.mate;
    if (cp)
        *cp *= sign;
    if (mate)
        *mate *= int(sign);
    return EvalFormat::text(cp, mate).value_or(QStringLiteral("0.0"));
}

AdaptiveColor GhostLinesPanel::numberColour(int index) {
    return branchColor(index);
}

// The panel.

GhostLinesPanel::GhostLinesPanel(GameSession& session, Settings& settings, GhostLinesPanelServices services,
                                 QWidget* parent)
    : QWidget(parent), session_(session), alive_(&session), settings_(settings),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("corvane.ghostLines"));
    // A single click is held back for the system's double click interval, so that a double click
    // can still cancel it in chipDoubleClicked.
    clickTimer_.setSingleShot(true);
    clickTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer_, &QTimer::timeout, this, [this] {
        // The pending click is emptied before it is acted on, so whatever the selection sets off
        // finds no click still waiting.
        const auto click = std::exchange(pendingClick_, std::nullopt);
        if (click && alive_)
            GhostLineActions::selectGhostStep(session_.gameVM(), click->row, click->step, click->source);
    });
    // Rows get their places once the list is laid out.
    scrollTimer_.setSingleShot(true);
    // An interval of 0 fires on return to the event loop, and starting the timer again before that
    // merges several requests into one scroll.
    scrollTimer_.setInterval(0);
    connect(&scrollTimer_, &QTimer::timeout, this, &GhostLinesPanel::scrollToActiveRow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 6);
    header->setSpacing(6);
    eye_ = new QLabel(this);
    eye_->setProperty("symbolName", QStringLiteral("eye.fill"));
    header->addWidget(eye_, 0, Qt::AlignVCenter);
    source_ = plainText(this, Typography::sized(11, QFont::Bold));
    source_->setObjectName(QStringLiteral("corvane.ghostLines.source"));
    header->addWidget(source_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("corvane.ghostLines.arrows"));
    toggle_->setAutoRaise(true);
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setIconSize(QSize(13, 13));
    giveTooltip(services_.tooltips, toggle_, arrowsTooltip);
    connect(toggle_, &QToolButton::clicked, this, &GhostLinesPanel::toggleArrows);
    header->addWidget(toggle_, 0, Qt::AlignVCenter);
    hint_ = plainText(this, Typography::sized(10, QFont::Medium, true));
    hint_->setText(keyHint);
    header->addWidget(hint_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("corvane.ghostLines.scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll_);
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 0, 12, 10);
    listLayout_->setSpacing(4);
    // The stretch takes up the spare height, so a short list stays at the top instead of spreading
    // over the viewport.
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    // toggleArrows just writes the setting; the button gets its new icon from here, whoever
    // changed the value.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(BoardOverlayInputs::panelArrowsKey))
            refreshToggle();
        else if (key == QLatin1String(NotationStyle::settingsKey))
            refreshRows();
    });
    // Scores can arrive after the rows were filled, so each scoresChanged fills them again.
    if (services_.scorer)
        connect(services_.scorer, &GhostLineScorer::scoresChanged, this, &GhostLinesPanel::refreshRows);
    // Comes last because it paints the eye, the labels and the toggle, which must all exist by
    // now.
    applyColors();
}

// The popover goes while the panel's members still exist, because its hiddenElsewhere handler
// writes to hoveredLine_ and hoveredStep_. Deleting it is harmless if no preview was ever made.
GhostLinesPanel::~GhostLinesPanel() {
    delete popover_;
}

bool GhostLinesPanel::arrowsOn() const {
    return settings_.boolean(QLatin1String(BoardOverlayInputs::panelArrowsKey), false);
}

void GhostLinesPanel::toggleArrows() {
    settings_.setValue(QLatin1String(BoardOverlayInputs::panelArrowsKey), !arrowsOn());
}

// The state is read from the setting and not from the button, so the icon follows what is stored.
// The symbol name is also kept as a property, since a finished pixmap no longer tells which symbol
// it shows.
void GhostLinesPanel::refreshToggle() {
    const bool on = arrowsOn();
    const QColor tint = on ? Palette::accent.resolve(this) : Palette::textTertiary.resolve(this);
    const QString symbol =
        on ? QStringLiteral("arrow.up.right.circle.fill") : QStringLiteral("arrow.up.right.circle");
    toggle_->setIcon(QIcon(SymbolIcons::pixmap(symbol, 13, tint, devicePixelRatioF())));
    toggle_->setProperty("symbolName", symbol);
}

// Icons are pixmaps with the tint already painted in and the labels get resolved colours, so all
// of this has to run again when the colour scheme changes.
void GhostLinesPanel::applyColors() {
    eye_->setPixmap(SymbolIcons::pixmap(QStringLiteral("eye.fill"), 11, Palette::accent.resolve(this),
                                        devicePixelRatioF()));
    setTextColor(source_, Palette::textPrimary.resolve(this));
    setTextColor(hint_, Palette::textTertiary.resolve(this));
    refreshToggle();
    for (GhostLineRow* row : rows_)
        row->applyColors();
}

void GhostLinesPanel::changeEvent(QEvent* event) {
    paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

// The preview is placed in global coordinates beside a row, so it is dismissed together with the
// panel.
void GhostLinesPanel::hideEvent(QHideEvent* event) {
    if (popover_)
        popover_->dismiss();
    QWidget::hideEvent(event);
}

// Worked out anew on each call from the document and the current game state, so rows, preview and
// menus use the position that holds when they are built.
chess::Position GhostLinesPanel::startPosition() const {
    return GhostLineActions::ghostLineStartPosition(session_.document(), session_.gameVM());
}

void GhostLinesPanel::setInfo(const GhostInspectorInfo& info) {
    const bool lineMoved = shownOnce_ && info.activeLineIndex != info_.activeLineIndex;
    shownOnce_ = true;
    info_ = info;
    source_->setText(info_.sourceLabel);
    syncRows();
    refreshRows();
    if (lineMoved && info_.activeLineIndex >= 0)
        scrollTimer_.start();
    refreshPopover();
}

// Rows are kept by their line's key, so a row that stays keeps its widgets.
void GhostLinesPanel::syncRows() {
    // Each key holds a list because two lines may share one key. With old rows A, B, A and new
    // lines A, A, C, the two A rows are reused in their old order, C gets a new row and B is left
    // over for deletion.
    QHash<QString, std::vector<GhostLineRow*>> byKey;
    for (GhostLineRow* row : rows_)
        byKey[row->property("rowKey").toString()].push_back(row);
    std::vector<GhostLineRow*> next;
    for (std::size_t i = 0; i < info_.lines.size(); ++i) {
        const QString key = info_.lines[i].listKey();
        auto& same = byKey[key];
        GhostLineRow* row = nullptr;
        if (!same.empty()) {
            row = same.front();
            same.erase(same.begin());
        } else {
            row = new GhostLineRow(list_);
            row->setProperty("rowKey", key);
            // The handlers ask the row for its index when the signal comes. Capturing i would go
            // wrong as soon as a kept row moves to another place in the list.
            connect(row, &GhostLineRow::hoverChanged, this,
                    [this, row](bool inside) { rowHoverChanged(row->state().index, inside); });
            connect(row, &GhostLineRow::chipHovered, this, [this, row](int step, bool inside) {
                chipHoverChanged(row->state().index, step, inside);
            });
            connect(row, &GhostLineRow::chipClicked, this,
                    [this, row](int step) { chipClicked(row->state().index, step); });
            connect(row, &GhostLineRow::chipDoubleClicked, this,
                    [this, row](int step) { chipDoubleClicked(row->state().index, step); });
            connect(row, &GhostLineRow::chipMenuRequested, this, [this, row](int step, const QPoint& at) {
                // popup returns at once, so the menu has to live on the heap and delete itself
                // when it closes.
                QMenu* menu = ghostMoveMenu(row->state().index, step, this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
            });
        }
        next.push_back(row);
    }
    // What remains in byKey belongs to no current line. Deleting the widget also takes it out of
    // the layout.
    for (const auto& left : byKey)
        for (GhostLineRow* row : left)
            delete row;
    rows_ = std::move(next);
    // The order of the lines, the stretch last.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Rows before i are already in place when row i is inserted, so one pass gives the order
        // of the lines. The show call matters for new rows, since a hidden widget takes up no room
        // in the layout.
        listLayout_->removeWidget(rows_[i]);
        listLayout_->insertWidget(int(i), rows_[i]);
        rows_[i]->show();
    }
}

// Builds each state from nothing, so no badge or score of an earlier line can linger on a reused
// row. The loop is bounded by both lists.
void GhostLinesPanel::refreshRows() {
    const chess::Position start = startPosition();
    for (std::size_t i = 0; i < rows_.size() && i < info_.lines.size(); ++i) {
        const TaggedGhostLine& line = info_.lines[i];
        GhostLineRow::State state;
        state.index = int(i);
        state.active = int(i) == info_.activeLineIndex;
        // Rows other than the active one get -1, which matches no chip, so just one row can mark a
        // current move.
        state.activeStep = state.active ? info_.activeStepIndex : -1;
        state.badge = line.badge;
        state.badgeIcon = line.badgeIcon;
        if (services_.scorer)
            state.score = services_.scorer->score(line.line, start);
        for (const QString& san : line.line.moves)
            state.chipTexts << displayedSAN(san, settings_);
        rows_[i]->setState(std::move(state));
    }
}

QPropertyAnimation* GhostLinesPanel::scrollAnimation() const {
    return scrollAnimation_;
}

// Runs later than the setInfo that asked for it, so the index is checked again against the rows
// that exist now.
void GhostLinesPanel::scrollToActiveRow() {
    const int index = info_.activeLineIndex;
    if (index < 0 || index >= int(rows_.size()))
        return;
    // Forces any pending layout, because the geometry of a row that was just inserted or moved
    // would otherwise be out of date.
    list_->layout()->activate();
    QScrollBar* bar = scroll_->verticalScrollBar();
    const QRect row = rows_[std::size_t(index)]->geometry();
    // Centres the row in the viewport within the range of the bar. A row centred at 500 in a
    // viewport 300 high gives 350, or 320 if that is the maximum; a row centred at 60 gives -90,
    // which becomes the minimum.
    const int target =
        std::clamp(row.center().y() - scroll_->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // Two running animations would both write the bar's value. Stopping the old one also has it
    // deleted, as it was started with DeleteWhenStopped.
    if (scrollAnimation_)
        scrollAnimation_->stop();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Starts from where the bar stands now, so a scroll that was interrupted carries on without a
    // jump.
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    scrollAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Hover and preview.

void GhostLinesPanel::rowHoverChanged(int row, bool inside) {
    // A leave counts only if its row is still the hovered one: if row 2 has been entered before
    // row 1 reports its leave, the hover stays on row 2.
    if (inside) {
        hoveredLine_ = row;
    } else if (hoveredLine_ == row) {
        hoveredLine_.reset();
        hoveredStep_.reset();
    }
    refreshPopover();
}

// Entering a chip also sets its row. Leaving it clears just the step, so the preview goes back to
// the end of the line while the pointer is still on the row.
void GhostLinesPanel::chipHoverChanged(int row, int step, bool inside) {
    if (inside) {
        hoveredLine_ = row;
        hoveredStep_ = step;
    } else if (hoveredStep_ == step) {
        hoveredStep_.reset();
    }
    refreshPopover();
}

// Also called from setInfo, when the list may have become shorter than the hovered index; the
// preview is then dismissed instead of reading past the end.
void GhostLinesPanel::refreshPopover() {
    if (!hoveredLine_ || *hoveredLine_ >= int(rows_.size()) || *hoveredLine_ >= int(info_.lines.size()) ||
        !isVisible()) {
        if (popover_)
            popover_->dismiss();
        return;
    }
    const int i = *hoveredLine_;
    const QStringList& moves = info_.lines[std::size_t(i)].line.moves;
    const int last = int(moves.size()) - 1;
    // Without a hovered chip, or with a step beyond the line, the last move is used. In a line of
    // 5 moves both no step and a leftover step 6 give 4. An empty line gives -1.
    const int step = hoveredStep_ && *hoveredStep_ <= last ? *hoveredStep_ : last;
    const ChessUtilities::PlyPosition reached =
        ChessUtilities::positionAfterPly(moves, step, startPosition());
    GhostRowPopover::Content content;
    content.position = reached.position;
    // At step -1 no move of the line has been made, so there is no last move to mark on the board.
    content.lastMove = step >= 0 ? reached.lastMove : std::nullopt;
    content.flipped = session_.gameVM().isBoardFlipped();
    content.moves = colouredMoveLine(moves, step, settings_);
    content.row = i;
    content.step = step;
    // The popover is made on first need and then reused for all rows.
    if (!popover_) {
        popover_ = new GhostRowPopover(this);
        // Once the frame reports itself hidden, the hover is forgotten; otherwise the next setInfo
        // would bring the preview back.
        connect(popover_, &RowPreviewFrame::hiddenElsewhere, this, [this] {
            hoveredLine_.reset();
            hoveredStep_.reset();
        });
    }
    GhostLineRow* row = rows_[std::size_t(i)];
    popover_->show(content, QRect(row->mapToGlobal(QPoint(0, 0)), row->size()));
}

// Chip gestures.

void GhostLinesPanel::chipClicked(int row, int step) {
    if (row < 0 || row >= int(info_.lines.size()))
        return;
    // The source is read now, while the row index surely means the clicked line, because setInfo
    // may replace the lines before the timer fires.
    pendingClick_ = PendingClick{row, step, info_.lines[std::size_t(row)].zoneSource()};
    clickTimer_.start();
}

// The first click of the pair has already started the timer through chipClicked, so it is
// cancelled before anything else. Otherwise the selection would follow the exploration.
void GhostLinesPanel::chipDoubleClicked(int row, int step) {
    clickTimer_.stop();
    pendingClick_.reset();
    if (!alive_ || row < 0 || row >= int(info_.lines.size()))
        return;
    GhostLineActions::exploreGhostLine(session_.document(), session_.gameVM(),
                                       info_.lines[std::size_t(row)].line.moves, step);
}

// The menu belongs to the given parent, and the caller decides when it is shown and deleted. A row
// out of range gives an empty menu, not null.
QMenu* GhostLinesPanel::ghostMoveMenu(int row, int step, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("corvane.ghostLines.menu"));
    if (row < 0 || row >= int(info_.lines.size()))
        return menu;
    // The moves are copied, so an entry acts on the line the menu was opened for even if setInfo
    // brings other lines meanwhile.
    const QStringList moves = info_.lines[std::size_t(row)].line.moves;
    // The parent need not be the panel, so the menu may outlive it; the entries check self before
    // using it.
    const QPointer<GhostLinesPanel> self(this);
    for (const GhostLineActions::MenuItem& item : GhostLineActions::ghostMoveMenu(services_.studies)) {
        using Kind = GhostLineActions::MenuItem::Kind;
        switch (item.kind) {
        case Kind::explore:
            menu->addAction(item.title, menu, [self, moves, step] {
                if (self && self->alive_)
                    GhostLineActions::exploreGhostLine(self->session_.document(), self->session_.gameVM(),
                                                       moves, step);
            });
            break;
        case Kind::separator:
            menu->addSeparator();
            break;
        case Kind::repertoire: {
            QMenu* sub = menu->addMenu(item.title);
            // No folder means the top level of the repertoire. The start position is taken here
            // and handed down, so all submenus share it.
            fillRepertoireMenu(*sub, std::nullopt, moves, step, startPosition());
            break;
        }
        case Kind::noStudies:
            menu->addAction(item.title)->setEnabled(false);
            break;
        }
    }
    return menu;
}

// Each folder's level is filled as it opens.
void GhostLinesPanel::fillRepertoireMenu(QMenu& menu, const std::optional<QUuid>& folderID,
                                         const QStringList& moves, int step, const chess::Position& start) {
    if (!services_.studies)
        return;
    const QPointer<GhostLinesPanel> self(this);
    for (const GhostLineActions::RepertoireItem& item :
         GhostLineActions::repertoireMenu(*services_.studies, folderID)) {
        if (item.kind == GhostLineActions::RepertoireItem::Kind::folder) {
            QMenu* sub = menu.addMenu(item.title);
            const QUuid id = item.folderID;
            // aboutToShow comes every time the submenu opens, so the property keeps a second
            // opening from adding the same entries again. Each opening fills one level, and
            // folders found there get the same treatment.
            connect(sub, &QMenu::aboutToShow, this, [this, sub, id, moves, step, start] {
                if (!sub->property("filled").toBool()) {
                    sub->setProperty("filled", true);
                    fillRepertoireMenu(*sub, id, moves, step, start);
                }
            });
            continue;
        }
        // Relies on every item that is not a folder carrying a study. The entry is copied because
        // the action is triggered long after the item list is gone.
        const StudyEntry study = *item.study;
        menu.addAction(item.title, &menu, [self, moves, step, start, study] {
            if (self && self->services_.addLineToRepertoire)
                self->services_.addLineToRepertoire(moves, step, start, study);
        });
    }
}

// One row.

GhostLineRow::GhostLineRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.ghostLine"));
    setAttribute(Qt::WA_Hover);
    const double scale = movesTextScale(parent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    number_ = plainText(this, Typography::sized(11 * scale, QFont::Bold));
    // A fixed width makes the moves of all rows start at the same x, whatever the digit.
    number_->setFixedWidth(14);
    layout->addWidget(number_, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    badge_ = new QWidget(this);
    badge_->setObjectName(QStringLiteral("corvane.ghostLine.badge"));
    // Maximum keeps the badge from growing wider than its content, so its background hugs the icon
    // and text.
    badge_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(5, 2, 5, 2);
    badgeRow->setSpacing(4);
    badgeIcon_ = new QLabel(badge_);
    badgeRow->addWidget(badgeIcon_, 0, Qt::AlignVCenter);
    badgeText_ = plainText(badge_, Typography::sized(10 * scale, QFont::Medium));
    badgeRow->addWidget(badgeText_, 0, Qt::AlignVCenter);
    // The badge is a bare QWidget, so its rounded background is painted from this row's
    // eventFilter.
    badge_->installEventFilter(this);
    stack->addWidget(badge_, 0, Qt::AlignLeft);
    score_ = new CapsuleLabel(this, 5, 1);
    score_->setObjectName(QStringLiteral("corvane.ghostLine.score"));
    score_->setFont(Typography::sized(9 * scale, QFont::DemiBold, true));
    stack->addWidget(score_, 0, Qt::AlignLeft);
    movesBox_ = new QWidget(this);
    flow_ = new MoveFlowLayout(4, 4, movesBox_);
    stack->addWidget(movesBox_);
    layout->addLayout(stack, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Reuses the chips and creates or deletes only the difference. With 5 chips, a line of 3 moves
// deletes the last two and rewrites the rest; a line of 7 rewrites five and adds two. Object names
// count from 1, so index 0 is named corvane.ghostLine.1.
void GhostLineRow::setState(State state) {
    state_ = std::move(state);
    setObjectName(QStringLiteral("corvane.ghostLine.%1").arg(state_.index + 1));
    number_->setText(QString::number(state_.index + 1));
    badge_->setVisible(state_.badge.has_value());
    badgeText_->setText(state_.badge.value_or(QString()));
    badgeIcon_->setVisible(state_.badgeIcon.has_value());
    score_->setVisible(state_.score.has_value());
    if (state_.score) {
        score_->setText(GhostLinesPanel::scoreText(*state_.score));
        score_->setCapsule(GhostLinesPanel::scoreColour(*state_.score), 0.14);
    }

    // Chips go from the end, so the position of a remaining chip in chips_ is still its step,
    // which eventFilter depends on.
    while (chips_.size() > std::size_t(state_.chipTexts.size())) {
        delete chips_.back();
        chips_.pop_back();
    }
    for (qsizetype k = 0; k < state_.chipTexts.size(); ++k) {
        if (std::size_t(k) < chips_.size()) {
            chips_[std::size_t(k)]->setText(state_.chipTexts[k]);
            continue;
        }
        auto* chip = new PVMoveChip(state_.chipTexts[k], false, false, movesBox_);
        chip->setObjectName(QStringLiteral("corvane.ghostMove.%1").arg(k + 1));
        chip->setCursor(Qt::PointingHandCursor);
        // The filter is what turns the chip's mouse events into this row's signals.
        chip->installEventFilter(this);
        flow_->addWidget(chip);
        chips_.push_back(chip);
    }
    for (std::size_t k = 0; k < chips_.size(); ++k)
        chips_[k]->setCurrentStep(state_.active && int(k) == state_.activeStep);
    // Reused chips may have changed width with their new text, so the cached placement is dropped.
    flow_->invalidate();
    // The badge icon's pixmap is set in there, so a new state is not complete without this call.
    applyColors();
}

// Called for a new state as well as for a new colour scheme, since the active flag and the index
// affect the colours too. An inactive row keeps its number's hue at 65 percent opacity.
void GhostLineRow::applyColors() {
    setTextColor(number_, withAlpha(GhostLinesPanel::numberColour(state_.index).resolve(this),
                                    state_.active ? 1.0 : 0.65));
    const QColor muted = Palette::textSecondary.resolve(this);
    setTextColor(badgeText_, muted);
    if (state_.badgeIcon)
        badgeIcon_->setPixmap(SymbolIcons::pixmap(*state_.badgeIcon, 9, muted, devicePixelRatioF()));
    if (state_.score)
        setTextColor(score_, GhostLinesPanel::scoreColour(*state_.score).resolve(this));
    const AdaptiveColor tone = state_.active ? Palette::textTitle : Palette::textPrimary;
    for (PVMoveChip* chip : chips_)
        chip->setTextTone(tone);
    update();
}

QColor GhostLineRow::backgroundColor() const {
    return state_.active ? withAlpha(Palette::accent.resolve(this), 0.08)
                         : withAlpha(QColor(Qt::white), 0.03);
}

void GhostLineRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, backgroundColor());
}

void GhostLineRow::enterEvent(QEnterEvent* event) {
    emit hoverChanged(true);
    QWidget::enterEvent(event);
}

void GhostLineRow::leaveEvent(QEvent* event) {
    emit hoverChanged(false);
    QWidget::leaveEvent(event);
}

// Sees the events of the badge and the chips before they do. A left double click arrives as press,
// release, double click, release: the first release emits chipClicked, the third event
// chipDoubleClicked, and the last release is swallowed.
bool GhostLineRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == badge_) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(badge_);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(badge_->rect()), 3, 3);
            painter.fillPath(shape, withAlpha(QColor(Qt::white), 0.08));
        }
        // The paint event is passed on after the background is drawn; the icon and text are child
        // widgets and are painted over it.
        return QWidget::eventFilter(watched, event);
    }
    const auto at = std::find(chips_.begin(), chips_.end(), watched);
    if (at == chips_.end())
        return QWidget::eventFilter(watched, event);
    // The position in chips_ is the step within the line, counted from 0.
    const int step = int(at - chips_.begin());
    switch (event->type()) {
    case QEvent::Enter:
        emit chipHovered(step, true);
        break;
    case QEvent::Leave:
        emit chipHovered(step, false);
        break;
    case QEvent::MouseButtonRelease:
        // The release that ends a double click is no click of its own.
        if (std::exchange(doubleClicked_, false))
            return true;
        // The widget that was pressed also receives the release, wherever the pointer is by then.
        // Pressing a chip and letting go outside it is therefore no click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            (*at)->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            emit chipClicked(step);
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            doubleClicked_ = true;
            emit chipDoubleClicked(step);
        }
        return true;
    case QEvent::MouseButtonPress:
        // A left press is consumed, while presses of other buttons go on to the chip's normal
        // handling.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::ContextMenu:
        emit chipMenuRequested(step, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The preview.

GhostRowPopover::GhostRowPopover(QWidget* owner)
    : RowPreviewFrame(owner, QStringLiteral("corvane.ghostPreview")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // The frame takes the size its content asks for, so it adapts when the move text becomes
    // longer or shorter.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    board_ = new MiniBoardView(this);
    board_->setFixedSize(boardSize, boardSize);
    layout->addWidget(board_);
    moves_ = new QLabel(this);
    // Needed for the coloured spans that moveLineHtml produces.
    moves_->setTextFormat(Qt::RichText);
    moves_->setWordWrap(true);
    moves_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    moves_->setFont(Typography::sized(11 * movesTextScale(owner), QFont::Normal, true));
    moves_->setMaximumWidth(textWidth);
    // Three lines at most: the rest is cut.
    moves_->setMaximumHeight(3 * QFontMetrics(moves_->font()).lineSpacing() + 2);
    layout->addWidget(moves_);
}

// The colour scheme is taken from the owner, so the preview matches the panel. Board and text are
// set before showBeside, so the frame is placed with its new content.
void GhostRowPopover::show(const Content& content, const QRect& rowGlobalBounds) {
    content_ = content;
    MiniBoardInputs board;
    board.position = content.position;
    board.flipped = content.flipped;
    board.lastMove = content.lastMove;
    board.size = boardSize;
    board.colorScheme = colorSchemeOf(owner());
    board_->setInputs(board);
    moves_->setText(GhostLinesPanel::moveLineHtml(content.moves, colorSchemeOf(owner())));
    showBeside(rowGlobalBounds);
}

} // namespace corvane
