/*
 * Previews one selected game: names and result, a board with its caption, and a card of
 * accuracies, evaluation curve and move classes. setItem shows the header at once and queues
 * startLoad, which reads the PGN through `reader_`; publish brings the result back to the main
 * thread. A generation number, raised by each setItem, lets both steps drop work for a game no
 * longer selected. Until the loaded id matches the item, showsPreview keeps the placeholder up.
 * Changes of settings, analysis or palette redraw what is loaded without reading again.
 */
#include "app/browser/GamePreviewPane.h"

#include "app/board/BoardTheme.h"
#include "app/board/EvalSparklineView.h"
#include "app/board/MiniBoardView.h"
#include "app/browser/GamesTableRows.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToneLabel.h"
#include "app/look/Typography.h"
#include "concurrency/MainThread.h"
#include "core/analysis/GameAccuracy.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QFont monospaced(double points, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// A tone, not a colour: the pane is made before its window's scheme is known
// and lives through a switch.
QLabel* textLabel(QWidget* parent, const QFont& font, AdaptiveColor colour) {
    return new ToneLabel(QString(), font, colour, parent);
}

// An id may be the row's own or the UUID text of the library game behind it, so a selection made
// in either form finds the item.
bool sameItem(const UnifiedGameItem& item, const QString& id) {
    if (item.id() == id)
        return true;
    const LibraryGame* game = item.libraryGame();
    return game && json::uuidText(game->id()) == id;
}

} // namespace

// Pure parts.

std::optional<UnifiedGameItem> GamePreviewPane::previewedItem(const QList<UnifiedGameItem>& items,
                                                              const QSet<QString>& selectedIDs) {
    // Only a single selection has a preview; none or several give nothing, as does an id that no
    // item carries.
    if (selectedIDs.size() != 1)
        return std::nullopt;
    const QString id = *selectedIDs.begin();
    for (const UnifiedGameItem& item : items)
        if (sameItem(item, id))
            return item;
    return std::nullopt;
}

QString GamePreviewPane::accuracyText(double accuracy) {
    // A side that never moved has no figure, as the games table shows it.
    if (!GameAccuracy::hasMoves(accuracy))
        return QStringLiteral("—");
    return QString::asprintf("%.1f %%", accuracy);
}

// Zero becomes a dash so that the counts above zero stand out in the table.
QString GamePreviewPane::countText(int count) {
    return count == 0 ? QStringLiteral("–") : QString::number(count);
}

QString GamePreviewPane::classSymbol(MoveClassification classification) {
    const QString text = MoveClassificationInfo::symbol(classification);
    // A class without a symbol still gets a mark, so its row keeps something in the first column.
    return text.isEmpty() ? QStringLiteral("•") : text;
}

QString GamePreviewPane::flipTooltip(bool flipped) {
    return flipped ? QStringLiteral("Remettre les Blancs en bas")
                   : QStringLiteral("Retourner l'échiquier (Noirs en bas)");
}

// The pane.

GamePreviewPane::GamePreviewPane(Settings& settings, Services services, QWidget* parent)
    : QWidget(parent), settings_(settings), services_(std::move(services)) {
    setObjectName(QStringLiteral("corvane.browser.preview"));
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    // The caller may supply its own loader. Whichever is used is called from the reader's task and
    // not from the pane's methods, so it must not touch widgets.
    if (!services_.loader)
        services_.loader = [](const QString& id, const QString& pgn) {
            return GamePreviewLoader::load(id, pgn);
        };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    names_ = textLabel(this, Typography::sized(13, QFont::DemiBold), Palette::textTitle);
    names_->setObjectName(QStringLiteral("corvane.browser.preview.names"));
    names_->setWordWrap(true);
    // Caps the wrapped names at two lines plus 2 pixels: a line spacing of 16 allows 34.
    names_->setMaximumHeight(2 * names_->fontMetrics().lineSpacing() + 2);
    header->addWidget(names_);
    result_ = textLabel(this, monospaced(11), Palette::textPrimary);
    header->addWidget(result_);
    column->addLayout(header);

    // The placeholder and the board block take turns in the same place; refreshBoard shows exactly
    // one of them.
    placeholder_ = new PaletteFill(Palette::background, this, 4);
    column->addWidget(placeholder_);

    boardBlock_ = new QWidget(this);
    auto* block = new QVBoxLayout(boardBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    board_ = new MiniBoardView(boardBlock_);
    block->addWidget(board_);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(6);
    caption_ = textLabel(boardBlock_, Typography::sized(11, QFont::Normal), Palette::textTertiary);
    captionRow->addWidget(caption_, 0, Qt::AlignVCenter);
    captionRow->addStretch(1);
    flip_ = new QToolButton(boardBlock_);
    flip_->setObjectName(QStringLiteral("corvane.browser.preview.flip"));
    flip_->setAutoRaise(true);
    flip_->setFocusPolicy(Qt::NoFocus);
    flip_->setIconSize(QSize(12, 12));
    connect(flip_, &QToolButton::clicked, this, &GamePreviewPane::toggleFlipped);
    captionRow->addWidget(flip_, 0, Qt::AlignVCenter);
    block->addLayout(captionRow);

    card_ = new PaletteFill(Palette::background, boardBlock_, 6);
    card_->setObjectName(QStringLiteral("corvane.browser.preview.card"));
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(10, 8, 10, 8);
    cardLayout_->setSpacing(6);
    accuracyRow_ = new QWidget(card_);
    auto* accuracy = new QHBoxLayout(accuracyRow_);
    accuracy->setContentsMargins(0, 0, 0, 0);
    accuracy->setSpacing(8);
    // Each pair holds the address of a member pointer, so the loop that builds a side's column
    // also fills in `whiteAccuracy_` or `blackAccuracy_`.
    for (const auto& [title, value] : {std::pair{QStringLiteral("Blancs"), &whiteAccuracy_},
                                       std::pair{QStringLiteral("Noirs"), &blackAccuracy_}}) {
        auto* side = new QVBoxLayout;
        side->setSpacing(1);
        QLabel* label = textLabel(accuracyRow_, Typography::sized(9, QFont::Medium), Palette::textTertiary);
        label->setText(title);
        side->addWidget(label);
        *value = textLabel(accuracyRow_, monospaced(13, QFont::DemiBold), Palette::textTitle);
        side->addWidget(*value);
        accuracy->addLayout(side, 1);
    }
    // The accuracy row must stay first in the card, because refreshCard inserts the curve at index
    // 1, between it and the class table.
    cardLayout_->addWidget(accuracyRow_);
    table_ = new QWidget(card_);
    table_->setObjectName(QStringLiteral("corvane.browser.preview.classes"));
    tableGrid_ = new QGridLayout(table_);
    tableGrid_->setContentsMargins(0, 0, 0, 0);
    tableGrid_->setHorizontalSpacing(0);
    tableGrid_->setVerticalSpacing(3);
    cardLayout_->addWidget(table_);
    chips_ = new QWidget(card_);
    auto* chips = new QHBoxLayout(chips_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(10);
    brilliantChip_ = new QLabel(chips_);
    excellentChip_ = new QLabel(chips_);
    for (QLabel* chip : {brilliantChip_, excellentChip_}) {
        chip->setTextFormat(Qt::RichText);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    cardLayout_->addWidget(chips_);
    block->addWidget(card_);
    column->addWidget(boardBlock_);
    column->addStretch(1);

    // The flip and the board theme are followed through the settings, so a change made elsewhere
    // shows here too.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(flippedKey)) {
            refreshFlip();
            refreshBoard();
        } else if (key == QLatin1String(BoardThemeInfo::settingsKey)) {
            refreshBoard();
        }
    });
    // Analyses that end while a game is shown update its figures.
    if (services_.analysisStatus) {
        connect(services_.analysisStatus, &LibraryAnalysisStatus::accuracyByGameIDChanged, this,
                &GamePreviewPane::refreshCard);
        connect(services_.analysisStatus, &LibraryAnalysisStatus::specialCountsByGameIDChanged, this,
                &GamePreviewPane::refreshCard);
    }
    if (services_.batchQueue)
        connect(services_.batchQueue, &BatchAnalysisQueue::statusChanged, this,
                &GamePreviewPane::refreshCard);
    refreshFlip();
    refreshHeader();
    refreshBoard();
}

// The generation rises even when the item is cleared, which makes any load still under way stale.
// If the loaded preview is already this game's, the board shows at once and nothing is read again.
void GamePreviewPane::setItem(std::optional<UnifiedGameItem> item) {
    item_ = std::move(item);
    ++generation_;
    refreshHeader();
    refreshBoard();
    if (!item_ || showsPreview())
        return;
    // Quick selection changes load only the last game.
    QTimer::singleShot(0, this, [this, generation = generation_, id = item_->id(), pgn = item_->pgn()] {
        // Runs when the event loop next turns. Three selections in one turn queue three calls, but
        // only the one holding the latest generation goes on to read. The id and PGN are copies,
        // as `item_` may have changed by then.
        startLoad(generation, id, pgn);
    });
}

void GamePreviewPane::startLoad(int generation, const QString& id, const QString& pgn) {
    if (generation != generation_)
        return;
    // The task holds a guarded pointer and its own copy of the loader, since the pane may be
    // destroyed while the game is read. The pointer is tested only back on the main thread, where
    // widgets live.
    reader_.post([self = QPointer<GamePreviewPane>(this), loader = services_.loader, generation, id, pgn] {
        std::optional<GamePreview> read = loader(id, pgn);
        postToMainThread([self, generation, read = std::move(read)]() mutable {
            if (self)
                self->publish(generation, std::move(read));
        });
    });
}

void GamePreviewPane::publish(int generation, std::optional<GamePreview> read) {
    // Checked a second time because the selection may have changed during the read; a late result
    // must not replace the newer game's.
    if (generation != generation_)
        return;
    // An unreadable game keeps no board; what was read of another stays.
    if (read)
        loaded_ = std::move(read);
    else if (loaded_)
        loaded_->apercu.id.clear();
    // Counts the results accepted, unreadable games included; stale ones have already returned.
    ++publishCount_;
    refreshBoard();
}

// `loaded_` can still hold the previous game after setItem, so its id must match the current
// item's. An empty id marks a failed read and never matches. When this is true, both `item_` and
// `loaded_` may be dereferenced, which refreshBoard and refreshCard rely on.
bool GamePreviewPane::showsPreview() const {
    return item_ && loaded_ && !loaded_->apercu.id.isEmpty() && loaded_->apercu.id == item_->id();
}

void GamePreviewPane::toggleFlipped() {
    // Only the setting is written here; the handler of Settings::changed does the redrawing. An
    // unset value counts as false, White at the bottom.
    settings_.setValue(QLatin1String(flippedKey), !settings_.boolean(QLatin1String(flippedKey), false));
}

void GamePreviewPane::refreshFlip() {
    const bool flipped = settings_.boolean(QLatin1String(flippedKey), false);
    flip_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("arrow.up.arrow.down"), 12,
                                             Palette::textTertiary.resolve(this), devicePixelRatioF())));
    // The icon is the same both ways, so the tooltip is what tells which way the next click turns
    // the board.
    giveTooltip(services_.tooltips, flip_, flipTooltip(flipped));
}

void GamePreviewPane::refreshHeader() {
    if (!item_) {
        names_->clear();
        result_->clear();
        return;
    }
    names_->setText(item_->white() + QStringLiteral(" — ") + item_->black());
    result_->setText(item_->result());
}

void GamePreviewPane::refreshBoard() {
    const bool shown = showsPreview();
    placeholder_->setVisible(!shown);
    boardBlock_->setVisible(shown);
    if (!shown)
        return;
    // From here on the preview is known to be loaded and to belong to the item.
    const ApercuPartie& apercu = loaded_->apercu;
    MiniBoardInputs inputs;
    inputs.position = apercu.position;
    // A position reached by no move has no last move, and the input is then left unset.
    if (apercu.dernierCoup)
        inputs.lastMove =
            std::pair{chess::Square(apercu.dernierCoup->from), chess::Square(apercu.dernierCoup->to)};
    inputs.flipped = settings_.boolean(QLatin1String(flippedKey), false);
    inputs.boardTheme = BoardThemeInfo::stored(settings_);
    // The scheme is handed over as a value, so a palette change needs another pass through here;
    // changeEvent sees to it.
    inputs.colorScheme = colorSchemeOf(this);
    // Before the first layout the board may have no width; the default size then stands until
    // sizeBoard sets the real one.
    inputs.size = board_->width() > 0 ? board_->width() : inputs.size;
    board_->setInputs(inputs);
    caption_->setText(apercu.libelle);
    sizeBoard();
    refreshCard();
}

// Also runs straight from the analysis signals, at moments when no preview may be showing, hence
// the test first.
void GamePreviewPane::refreshCard() {
    if (!showsPreview()) {
        card_->hide();
        return;
    }
    // What the games table shows of the row, from the same sources.
    const RowAnalysisSources sources{services_.batchQueue, services_.analysisStatus};
    const auto accuracy = rowAccuracy(*item_, sources);
    const auto specials = rowSpecialCounts(*item_, sources);
    // The card needs an accuracy or special counts. With neither, it stays hidden even if the
    // loaded preview has a curve or a class breakdown.
    card_->setVisible(accuracy || specials);
    if (!accuracy && !specials)
        return;

    accuracyRow_->setVisible(accuracy.has_value());
    if (accuracy) {
        whiteAccuracy_->setText(accuracyText(accuracy->white));
        blackAccuracy_->setText(accuracyText(accuracy->black));
    }

    // The curve is rebuilt each time because it receives its points and resolved colours when
    // made. Deleting the widget also removes it from the card's layout, and the null keeps a later
    // pass from deleting it twice.
    delete curve_;
    curve_ = nullptr;
    // A curve needs at least two points to draw a line.
    if (loaded_->curve && loaded_->curve->size() > 1) {
        QColor area = Palette::accent.resolve(this);
        area.setAlphaF(0.16f);
        QColor median = Palette::textTertiary.resolve(this);
        median.setAlphaF(0.45f);
        curve_ = new EvalSparklineView(
            *loaded_->curve, {}, 46,
            {Palette::textTitle.resolve(this), area, Palette::surface.resolve(this), median}, card_);
        cardLayout_->insertWidget(1, curve_);
    }

    // takeAt hands over the layout item but not its widget, which remains a child of `table_`, so
    // both are deleted. Without this the labels of the previous pass would stay beneath the new
    // ones.
    while (QLayoutItem* cell = tableGrid_->takeAt(0)) {
        delete cell->widget();
        delete cell;
    }
    const auto& breakdown = loaded_->breakdown;
    const bool table = breakdown && !breakdown->isEmpty();
    table_->setVisible(table);
    if (table) {
        QLabel* white = textLabel(table_, Typography::sized(9, QFont::Medium), Palette::textTertiary);
        QLabel* black = textLabel(table_, Typography::sized(9, QFont::Medium), Palette::textTertiary);
        white->setText(QStringLiteral("B"));
        black->setText(QStringLiteral("N"));
        for (QLabel* side : {white, black}) {
            side->setFixedWidth(22);
            side->setAlignment(Qt::AlignCenter);
        }
        // Row 0 holds the side headings; columns 0 to 3 are mark, name, White's count and Black's
        // count.
        tableGrid_->addWidget(white, 0, 2);
        tableGrid_->addWidget(black, 0, 3);
        int row = 1;
        for (MoveClassification classification : GameClassificationBreakdown::displayOrder) {
            const auto [w, b] = breakdown->count(classification);
            // A class neither side played takes no row, and `row` moves on only for those shown,
            // so no gap appears. Counts of 2 and 0 give a row reading "2" and "–".
            if (w < 1 && b < 1)
                continue;
            QLabel* mark = textLabel(table_, monospaced(10, QFont::Bold), color(classification));
            mark->setText(classSymbol(classification));
            mark->setFixedWidth(20);
            QLabel* name = textLabel(table_, monospaced(10), Palette::textPrimary);
            name->setText(MoveClassificationInfo::label(classification));
            QLabel* whiteCount = textLabel(table_, monospaced(10), Palette::textTitle);
            QLabel* blackCount = textLabel(table_, monospaced(10), Palette::textTitle);
            whiteCount->setText(countText(w));
            blackCount->setText(countText(b));
            for (QLabel* count : {whiteCount, blackCount}) {
                count->setFixedWidth(22);
                count->setAlignment(Qt::AlignCenter);
            }
            tableGrid_->addWidget(mark, row, 0);
            tableGrid_->addWidget(name, row, 1);
            tableGrid_->addWidget(whiteCount, row, 2);
            tableGrid_->addWidget(blackCount, row, 3);
            ++row;
        }
        // The name column takes the spare width, which pushes the two count columns to the right
        // edge.
        tableGrid_->setColumnStretch(1, 1);
        tableGrid_->setColumnMinimumWidth(1, 60);
    }

    // The chips stand in for the class table when there is none, and only if a count is not zero.
    // With 2 brilliant and 0 excellent moves, the first chip shows and the second stays hidden.
    const bool showChips = !table && specials && (specials->brilliant != 0 || specials->excellent != 0);
    chips_->setVisible(showChips);
    if (showChips) {
        const auto chip = [this](QLabel* label, MoveClassification classification, int count) {
            label->setVisible(count >= 1);
            // The colours are written into the HTML as fixed names, so the text must be rebuilt
            // when the palette changes. The four values go through one arg call, which replaces
            // them in a single pass and leaves a percent sign within a value alone.
            label->setText(
                QStringLiteral(
                    "<span style=\"color:%1;font-weight:bold;font-size:12pt\">%2</span>"
                    "&nbsp;<span style=\"color:%3;font-family:monospace;font-size:11pt\">%4</span>")
                    .arg(color(classification).resolve(this).name(),
                         MoveClassificationInfo::symbol(classification).toHtmlEscaped(),
                         Palette::textPrimary.resolve(this).name(), QString::number(count)));
        };
        chip(brilliantChip_, MoveClassification::brilliant, specials->brilliant);
        chip(excellentChip_, MoveClassification::excellent, specials->excellent);
    }
}

QList<QList<QLabel*>> GamePreviewPane::classRows() const {
    QList<QList<QLabel*>> rows;
    // Starts at 1 to skip the headings. A grid layout's row count does not shrink when cells are
    // removed, so rows left from a longer table turn up empty here and the test for four cells
    // drops them.
    for (int row = 1; row < tableGrid_->rowCount(); ++row) {
        QList<QLabel*> cells;
        for (int column = 0; column < 4; ++column)
            if (QLayoutItem* cell = tableGrid_->itemAtPosition(row, column))
                cells << qobject_cast<QLabel*>(cell->widget());
        if (cells.size() == 4)
            rows << cells;
    }
    return rows;
}

// The board and the placeholder take the pane's width, square.
void GamePreviewPane::sizeBoard() {
    // 24 is the column's left and right margins of 12 each: a pane 260 wide gets a board of 236.
    // The floor at 0 covers a pane narrower than its margins.
    const int side = std::max(0, width() - 24);
    placeholder_->setFixedSize(side, side);
    board_->setFixedSize(side, side);
    // The inputs are sent again only when the side has changed, so a resize that leaves the width
    // alone does not reset the board.
    if (board_->inputs().size != side) {
        MiniBoardInputs inputs = board_->inputs();
        inputs.size = side;
        board_->setInputs(inputs);
    }
}

void GamePreviewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The board's side depends on the pane's width alone, so it has to be set anew whenever that
    // changes.
    sizeBoard();
}

void GamePreviewPane::paintEvent(QPaintEvent*) {
    // The painter is a temporary, so painting on the pane ends with this statement.
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void GamePreviewPane::changeEvent(QEvent* event) {
    // The board's scheme, the curve and the chips hold colours resolved earlier, so they are made
    // again under the new palette. Without an item there is nothing of that kind to redo.
    if (event->type() == QEvent::PaletteChange && item_)
        refreshBoard();
    QWidget::changeEvent(event);
}

} // namespace corvane
