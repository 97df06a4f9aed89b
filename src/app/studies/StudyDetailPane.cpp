/*
 * Shows the selected study beside the list, with its board, facts, main line and action buttons,
 * and provides the strip of figures for the whole store. The pane listens to the browser model: a
 * new selection or a changed store goes through followSelection(), which restarts the loading when
 * the study differs, and rebuild() then recreates the content from whatever the model has by now.
 * Lighter changes only touch existing widgets, through refreshPly() for the shown move and
 * refreshDrills() for the drill figures. The strip likewise remakes its cells when the store or
 * the drill states change.
 */
#include "app/studies/StudyDetailPane.h"

#include "app/board/BoardTheme.h"
#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "app/studies/StudyDetailFacts.h"
#include "app/studies/StudyTableRows.h"
#include "app/widgets/BrowserDivider.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/studies/StudiesStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Model = MyStudiesBrowserModel;

// Small bold capitals read better spread out; the spacing is an absolute 1.2 pixels, not a
// percentage.
QFont heading() {
    QFont font = Typography::sized(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

// The colour is resolved against the parent at creation and then fixed, so the parent should
// already sit in its window's widget tree. Plain text keeps a study title with "<" in it from
// being read as markup.
QLabel* label(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    setTextColor(out, color.resolve(parent));
    return out;
}

// A circle of the side's colour, outlined in gray.
class Swatch : public QWidget {
  public:
    Swatch(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) { setFixedSize(8, 8); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(Qt::gray), 0.5));
        painter.setBrush(fill_);
        // The circle spans 0.5 to 7.5, and its half-pixel outline reaches from 0.25 to 7.75, so
        // nothing is clipped by the 8 by 8 widget.
        painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
    }

  private:
    QColor fill_;
};

QToolButton* navButton(const QString& objectName, const QString& symbol, const QString& name,
                       QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setMinimumSize(24, 24);
    // Tinted for the scheme, a disabled step in a grey that still reads on the dark pane.
    button->setIcon(tintedSymbol(symbol, parent));
    // The button shows only an icon, so a screen reader depends on this name.
    button->setAccessibleName(name);
    return button;
}

// Both states share border and padding and differ only in text colour and ground opacity, so
// moving the current mark along the line does not shift the chips.
QString chipStyle(bool current, const QWidget* widget) {
    const QColor text = (current ? Palette::textTitle : Palette::textPrimary).resolve(widget);
    QColor ground = Palette::accent.resolve(widget);
    ground.setAlphaF(current ? 0.22f : 0.0f);
    return QStringLiteral("QPushButton { border: none; border-radius: 3px; padding: 2px 4px; color: %1;"
                          " background: rgba(%2, %3, %4, %5); }")
        .arg(text.name())
        .arg(ground.red())
        .arg(ground.green())
        .arg(ground.blue())
        .arg(ground.alphaF());
}

} // namespace

StudyDetailPane::StudyDetailPane(AppState& appState, MyStudiesBrowserModel& model, QWidget* parent)
    : QWidget(parent), appState_(appState), model_(model) {
    setObjectName(QStringLiteral("corvane.myStudies.detail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The pane's own ground shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_);

    // A store change takes the same path as a selection change, because the shown study itself may
    // have been renamed, moved or modified.
    connect(&model_, &Model::selectionChanged, this, &StudyDetailPane::followSelection);
    connect(&model_, &Model::storeChanged, this, &StudyDetailPane::followSelection);
    connect(&model_, &Model::mainLineChanged, this, &StudyDetailPane::rebuild);
    connect(&model_, &Model::metadataChanged, this, [this](const QUuid& id) {
        // Metadata arrives for other studies too; rebuilding for those would recreate the pane for
        // nothing.
        if (study_ && study_->id == id)
            rebuild();
    });
    // Stepping through the line updates the board, buttons and chips in place, so the button being
    // clicked is not destroyed by its own click.
    connect(&model_, &Model::previewPlyChanged, this, &StudyDetailPane::refreshPly);
    connect(&model_, &Model::drillStatesChanged, this, &StudyDetailPane::refreshDrills);
    // A study may be selected already when the pane is created, and no signal would announce it.
    followSelection();
}

void StudyDetailPane::followSelection() {
    const std::optional<StudyEntry> shown = model_.detailStudy();
    if (!shown) {
        // The preview stays loaded: the arrows still step it.
        return;
    }
    // The same id with the same modification time means the file's content needs no second
    // reading. Title or folder may still differ, so the entry is stored anew and the content
    // rebuilt.
    const bool sameTask = study_ && study_->id == shown->id && study_->modifiedAt == shown->modifiedAt;
    study_ = shown;
    if (sameTask) {
        rebuild();
        return;
    }
    // The loads of the previous study are flagged as cancelled before the handles are overwritten
    // below; afterwards nothing here could reach them. The handles are null until a first study
    // has been shown.
    for (const Model::Cancel& task : {metadataTask_, lineTask_})
        if (task)
            *task = true;
    // The old line is dropped before the new load begins. study_ is already the new entry at this
    // point, so a signal sent during these calls is compared with the right study.
    model_.clearMainLine();
    metadataTask_ = model_.ensureMetadata(*study_);
    lineTask_ = model_.loadMainLine(*study_);
    // Shows at once what is known, with "…" for metadata still pending; the model's signals bring
    // later rebuilds as results arrive.
    rebuild();
}

// Replaces two texts in place instead of rebuilding, which leaves the scroll position and the
// other widgets alone.
void StudyDetailPane::refreshDrills() {
    if (!study_)
        return;
    const studydetail::Rows values =
        studydetail::rows(*study_, model_.cachedMetadata(*study_), model_.drillSummary(study_->id),
                          model_.studyFolderPath(*study_));
    // Rows are found by their visible name, so these literals must match those passed to addRow in
    // rebuild(); a renamed row would silently stop updating.
    for (const auto& [name, value] : rows_) {
        if (name == QStringLiteral("Drills"))
            value->setText(values.drills);
        else if (name == QStringLiteral("Réussite"))
            value->setText(values.success);
    }
}

// Builds a complete new content widget and swaps it in at the end. Board, navigation bar and move
// list are optional, and their member pointers stay null when left out, which the refresh methods
// rely on.
void StudyDetailPane::rebuild() {
    if (!study_)
        return;
    const StudyEntry& study = *study_;
    const Model::StudyMetadata metadata = model_.cachedMetadata(study);
    const Model::DrillSummary drills = model_.drillSummary(study.id);
    const std::optional<Model::MainLinePreview>& line = model_.mainLine();
    // The model holds one main line, which may belong to another study for a while, hence the
    // comparison of ids. An empty line counts as none.
    const bool lineShown = line && line->studyID == study.id && !line->labels.isEmpty();

    // Parented at once: its colours are resolved against the window it shows in.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("corvane.myStudies.detail.content"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // These members still point into the old content, which goes away when the new one is
    // installed. They are emptied first because the branches below set some of them only under
    // conditions.
    rows_.clear();
    chips_.clear();
    board_ = nullptr;
    navigation_ = start_ = previous_ = next_ = end_ = nullptr;
    navigation_ = nullptr;
    plyText_ = more_ = firstMoves_ = nullptr;

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    title_ = label(study.title, Typography::sized(16, QFont::Bold), Palette::textTitle, content_);
    title_->setObjectName(QStringLiteral("corvane.myStudies.detail.title"));
    title_->setWordWrap(true);
    // Word wrap alone would let a long title grow without limit. Two lines and 2 spare pixels are
    // allowed: a line spacing of 20 gives 42.
    title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2 + 2);
    header->addWidget(title_);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(3);
    const studytable::ColorLabel color = studytable::colorLabel(study.studyColor);
    // A study without a side has no swatch, and its text is dimmed.
    if (color.swatch)
        colorRow->addWidget(
            new Swatch(*color.swatch == chess::Color::white ? Qt::white : Qt::black, content_), 0,
            Qt::AlignVCenter);
    colorText_ = label(color.text, Typography::sized(10, QFont::Normal),
                       color.swatch ? Palette::textPrimary : Palette::textTertiary, content_);
    colorText_->setObjectName(QStringLiteral("corvane.myStudies.detail.color"));
    colorRow->addWidget(colorText_);
    colorRow->addStretch(1);
    header->addLayout(colorRow);
    column->addLayout(header);

    // Without a position there is neither board nor navigation bar, though the move list further
    // down can still appear.
    if (model_.boardPosition(metadata)) {
        auto* boardBlock = new QVBoxLayout;
        boardBlock->setSpacing(6);
        board_ = new MiniBoardView(content_);
        board_->setObjectName(QStringLiteral("corvane.myStudies.detail.board"));
        boardBlock->addWidget(board_);
        if (lineShown) {
            navigation_ = new QWidget(content_);
            auto* bar = new QHBoxLayout(navigation_);
            bar->setContentsMargins(0, 0, 0, 0);
            bar->setSpacing(6);
            start_ = navButton(QStringLiteral("corvane.myStudies.detail.start"),
                               QStringLiteral("backward.end.fill"), QStringLiteral("Position de départ"),
                               navigation_);
            previous_ =
                navButton(QStringLiteral("corvane.myStudies.detail.previous"), QStringLiteral("chevron.left"),
                          QStringLiteral("Coup précédent"), navigation_);
            plyText_ =
                label({}, Typography::sized(11, QFont::Medium, true), Palette::textPrimary, navigation_);
            plyText_->setAlignment(Qt::AlignCenter);
            next_ = navButton(QStringLiteral("corvane.myStudies.detail.next"),
                              QStringLiteral("chevron.right"), QStringLiteral("Coup suivant"), navigation_);
            end_ =
                navButton(QStringLiteral("corvane.myStudies.detail.end"), QStringLiteral("forward.end.fill"),
                          QStringLiteral("Dernier coup de la ligne"), navigation_);
            AppTooltips* tips = appState_.services().tooltips;
            giveTooltip(tips, start_, QStringLiteral("Position de départ"));
            giveTooltip(tips, previous_, QStringLiteral("Coup précédent (←)"));
            giveTooltip(tips, next_, QStringLiteral("Coup suivant (→)"));
            // The tooltip depends only on whether the line is truncated, so any ply would do here.
            giveTooltip(tips, end_, studydetail::navigation(*line, 0).endTooltip);
            bar->addWidget(start_);
            bar->addWidget(previous_);
            bar->addWidget(plyText_, 1);
            bar->addWidget(next_);
            bar->addWidget(end_);
            // The buttons only ask the model for a new ply; the pane itself changes when
            // previewPlyChanged comes back.
            connect(start_, &QToolButton::clicked, this, [this] { model_.setPreviewPly(0); });
            connect(previous_, &QToolButton::clicked, this, [this] { model_.stepPreview(-1); });
            connect(next_, &QToolButton::clicked, this, [this] { model_.stepPreview(1); });
            connect(end_, &QToolButton::clicked, this,
                    [this] { model_.setPreviewPly(int(model_.mainLine()->labels.size())); });
            boardBlock->addWidget(navigation_);
        }
        column->addLayout(boardBlock);
    }

    const studydetail::Rows values =
        studydetail::rows(study, metadata, drills, model_.studyFolderPath(study));
    // Each value label is remembered under its row name, so refreshDrills() can rewrite it and
    // rowValue() can read it.
    const auto addRow = [&](QVBoxLayout* block, const QString& name, const QString& value) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(name, Typography::sized(11, QFont::Normal), Palette::textTertiary, content_));
        row->addStretch(1);
        QLabel* shown =
            label(value, Typography::sized(11, QFont::Medium, true), Palette::textPrimary, content_);
        row->addWidget(shown);
        rows_.emplace_back(name, shown);
        block->addLayout(row);
    };
    column->addWidget(new BrowserDivider(Qt::Horizontal, content_));
    auto* facts = new QVBoxLayout;
    facts->setSpacing(6);
    addRow(facts, QStringLiteral("Coups (mainline)"), values.moves);
    addRow(facts, QStringLiteral("Variantes"), values.variations);
    addRow(facts, QStringLiteral("Modifié"), values.modified);
    addRow(facts, QStringLiteral("Dossier"), values.folder);
    column->addLayout(facts);
    column->addWidget(new BrowserDivider(Qt::Horizontal, content_));
    auto* training = new QVBoxLayout;
    training->setSpacing(6);
    training->addWidget(label(QStringLiteral("ENTRAÎNEMENT"), heading(), Palette::textTertiary, content_));
    addRow(training, QStringLiteral("Drills"), values.drills);
    addRow(training, QStringLiteral("Réussite"), values.success);
    column->addLayout(training);
    column->addWidget(new BrowserDivider(Qt::Horizontal, content_));

    if (lineShown) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(
            label(QStringLiteral("LIGNE PRINCIPALE"), heading(), Palette::textTertiary, content_));
        auto* chipsBox = new QWidget(content_);
        auto* flow = new MoveFlowLayout(4, 4, chipsBox);
        flow->setContentsMargins(0, 0, 0, 0);
        // Chip i stands for the position after its move, hence ply i + 1: the first chip sets ply
        // 1, and ply 0 is reached only through the navigation.
        for (qsizetype i = 0; i < line->labels.size(); ++i) {
            auto* chip = new QPushButton(line->labels[i], chipsBox);
            chip->setFont(Typography::sized(11, QFont::Normal, true));
            chip->setFlat(true);
            chip->setAutoDefault(false);
            // Without focus of their own, the chips do not draw the keyboard away from the widget
            // that has it when they are clicked.
            chip->setFocusPolicy(Qt::NoFocus);
            connect(chip, &QPushButton::clicked, this,
                    [this, ply = int(i) + 1] { model_.setPreviewPly(ply); });
            flow->addWidget(chip);
            chips_.push_back(chip);
        }
        // The list ends where the preview was cut, and the ellipsis tells that the study's line
        // goes on. It is a label, not a chip, since there is no ply to jump to.
        if (line->isTruncated) {
            more_ = label(QStringLiteral("…"), Typography::sized(11, QFont::Normal, true),
                          Palette::textTertiary, chipsBox);
            giveTooltip(appState_.services().tooltips, more_,
                        QStringLiteral("La ligne principale continue au-delà de l'aperçu"));
            flow->addWidget(more_);
        }
        block->addWidget(chipsBox);
        column->addLayout(block);
    } else if (!metadata.firstMovesPreview.isEmpty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(
            label(QStringLiteral("DÉBUT DE LA MAINLINE"), heading(), Palette::textTertiary, content_));
        // Stored in English letters; shown in those of the chips it stands in for.
        const QString moves = model_.notationStyle() == NotationStyle::Style::french
                                  ? localizedMoveText(metadata.firstMovesPreview)
                                  : metadata.firstMovesPreview;
        firstMoves_ =
            label(moves, Typography::sized(12, QFont::Normal, true), Palette::textPrimary, content_);
        firstMoves_->setWordWrap(true);
        block->addWidget(firstMoves_);
        column->addLayout(block);
    }
    column->addSpacing(12);
    // The stretch takes up spare height and so keeps the action buttons at the bottom of a tall
    // pane.
    column->addStretch(1);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    const auto command = [&](const QString& objectName, const QString& text, const QString& symbol) {
        auto* button = new QPushButton(SymbolIcons::icon(symbol), text, content_);
        button->setObjectName(objectName);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button);
        return button;
    };
    open_ = command(QStringLiteral("corvane.myStudies.detail.open"), QStringLiteral("Ouvrir"),
                    QStringLiteral("arrow.right.circle.fill"));
    // Return triggers this button; the others have auto-default off, so focus does not pass that
    // role on to them.
    open_->setDefault(true);
    drill_ = command(QStringLiteral("corvane.myStudies.detail.drill"), QStringLiteral("Réviser"),
                     QStringLiteral("graduationcap.fill"));
    statistics_ = command(QStringLiteral("corvane.myStudies.detail.statistics"),
                          QStringLiteral("Statistiques"), QStringLiteral("chart.bar.xaxis"));
    // The handlers capture the entry by value: study is a reference into study_, which changes
    // with the selection, while a copy stays with the buttons built for it.
    connect(open_, &QPushButton::clicked, this, [this, study] { appState_.openStudy(study); });
    connect(drill_, &QPushButton::clicked, this, [this, study] {
        TrainingLaunchers::startTraining(appState_, study, nullptr, TrainingMode::all);
    });
    connect(statistics_, &QPushButton::clicked, this, [this, study] {
        // The entry is set before the sheet is asked for, so it is already there when the second
        // call makes the sheet show.
        appState_.ui().setRepertoireStatsEntry(study);
        appState_.ui().setShowRepertoireStats(true);
    });
    column->addLayout(actions);

    // The scroll area deletes its former widget here and takes ownership of the new one.
    scroll_->setWidget(content_);
    // The new board still has default inputs and the chips have no style yet. Both calls read the
    // board's inputs, change their own part and write them back, so neither undoes the other.
    refreshPly();
    sizeBoard();
}

// Brings board, navigation and chips in line with the current ply. It can be called before any
// study has been shown, hence the test for the content.
void StudyDetailPane::refreshPly() {
    if (!study_ || !content_)
        return;
    const std::optional<Model::MainLinePreview>& line = model_.mainLine();
    const int ply = studydetail::currentPly(line, model_.previewPly());
    if (board_) {
        // Starting from the present inputs preserves the size that sizeBoard() has set.
        MiniBoardInputs inputs = board_->inputs();
        const Model::StudyMetadata metadata = model_.cachedMetadata(*study_);
        if (const std::optional<chess::Position> position = model_.boardPosition(metadata))
            inputs.position = *position;
        inputs.flipped = metadata.previewFlipped;
        // Cleared first, so that going back to the start removes the highlight of the move shown
        // before.
        inputs.lastMove.reset();
        if (const auto squares = studydetail::lastMoveHighlight(line, model_.previewPly()))
            inputs.lastMove = std::pair{chess::Square(squares->first), chess::Square(squares->second)};
        // A stored theme name that is not recognised falls back to brown.
        inputs.boardTheme = BoardThemeInfo::fromRawValue(model_.boardThemeRaw()).value_or(BoardTheme::brown);
        inputs.colorScheme = colorSchemeOf(this);
        inputs.showCoordinates = false;
        board_->setInputs(inputs);
    }
    // The bar was built for a line, but the model can drop that line while the bar is still in
    // place.
    if (navigation_ && line) {
        const studydetail::Navigation nav = studydetail::navigation(*line, ply);
        start_->setEnabled(nav.canGoBack);
        previous_->setEnabled(nav.canGoBack);
        next_->setEnabled(nav.canGoForward);
        end_->setEnabled(nav.canGoForward);
        plyText_->setText(nav.plyText);
    }
    // Chip 0 matches ply 1; at ply 0 no chip is marked.
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setStyleSheet(chipStyle(int(i) + 1 == ply, this));
}

void StudyDetailPane::sizeBoard() {
    if (!board_)
        return;
    // The 32 are the two 16-pixel margins of the column. A pane 320 wide with a 14-pixel scroll
    // bar gets a board of 274; a very narrow pane gets 0 rather than a negative size.
    const int side = std::max(0, width() - 32 - scroll_->verticalScrollBar()->sizeHint().width());
    board_->setFixedSize(side, side);
    MiniBoardInputs inputs = board_->inputs();
    // Resizing calls this repeatedly, and inputs that have not changed need not be set again.
    if (inputs.size != side) {
        inputs.size = side;
        board_->setInputs(inputs);
    }
}

void StudyDetailPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeBoard();
}

void StudyDetailPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Labels, icons and chips hold colours resolved when they were made, so a change of appearance
    // reaches them only through new ones.
    follower_.follow(event, [this] { rebuild(); });
}

// Returns an empty string for a row that does not exist, and also before the first study is shown.
QString StudyDetailPane::rowValue(const QString& name) const {
    for (const auto& [label, value] : rows_)
        if (label == name)
            return value->text();
    return {};
}

StudiesSummaryStrip::StudiesSummaryStrip(MyStudiesBrowserModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("corvane.myStudies.summary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(18);
    // This stretch stays the last item, as refresh() inserts the cells before it; they therefore
    // gather on the left.
    row->addStretch(1);
    connect(&model_, &Model::storeChanged, this, &StudiesSummaryStrip::refresh);
    connect(&model_, &Model::drillStatesChanged, this, &StudiesSummaryStrip::refresh);
    refresh();
}

// Reads the labels back as displayed, so the captions come in capitals.
QList<std::pair<QString, QString>> StudiesSummaryStrip::cells() const {
    QList<std::pair<QString, QString>> out;
    for (const auto& [value, caption] : labels_)
        out.append(std::pair{value->text(), caption->text()});
    return out;
}

void StudiesSummaryStrip::refresh() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const auto& [value, caption] : labels_) {
        // Value and caption share one parent box, so deleting the box removes both labels, and Qt
        // takes it out of the row by itself. The stored pairs dangle until the list is cleared
        // just below.
        delete value->parentWidget();
    }
    labels_.clear();
    const StudiesStore& store = model_.store();
    // The number of cells varies, because the mean appears only after a first drill; remaking them
    // all avoids having to add or remove one.
    const QList<studydetail::SummaryCell> cells =
        studydetail::summaryCells(store.entries(), store.studyFolders().size(),
                                  [this](const QUuid& id) { return model_.drillSummary(id); });
    QFont value = Typography::sized(16, QFont::Bold);
    value.setStyleHint(QFont::SansSerif);
    QFont caption = Typography::sized(8, QFont::Bold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    int at = 0;
    for (const studydetail::SummaryCell& cell : cells) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        QLabel* shown = label(cell.value, value, Palette::accent, box);
        QLabel* under = label(cell.caption.toUpper(), caption, Palette::textTertiary, box);
        column->addWidget(shown);
        column->addWidget(under);
        // The rising index keeps the cells in their order and ahead of the trailing stretch.
        row->insertWidget(at++, box);
        labels_.append(std::pair{shown, under});
    }
}

void StudiesSummaryStrip::paintEvent(QPaintEvent*) {
    // The ground is resolved at each paint, unlike the label colours, which need the refresh below
    // when the appearance changes.
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void StudiesSummaryStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] { refresh(); });
}

} // namespace corvane
