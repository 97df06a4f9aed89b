/*
 * Lets the user set up a chess position by hand or from a FEN and hand it to the caller's apply or
 * search callback. The model holds the draft, and the board, controls and FEN row write to it
 * without updating themselves. Its change signal then leads to followDraftFen() and refresh(),
 * which bring the field and the other widgets in line with the draft. The palette selection and
 * the board's orientation live in the dialog and are no part of the draft. While the dialog is
 * shown, an application-wide event filter turns arrow keys into palette moves, unless the focused
 * control needs them.
 */
#include "app/positionbuilder/PositionBuilderDialog.h"

#include "app/board/PositionImage.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToneLabel.h"
#include "app/look/Typography.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A FEN longer than its field starts with its board, not its counters.
void showFen(QLineEdit* field, const QString& fen) {
    field->setText(fen);
    field->setCursorPosition(0);
}

// Sides of a board square and of a palette cell. The board is 8 × 60 = 480 wide, and both its
// drawing and its hit test divide it by this value.
constexpr int squarePoints = 60;
constexpr int cellPoints = 38;

// Labels and plain frames draw with WindowText, buttons with ButtonText and fields with Text;
// setting the three roles makes this work for whichever widget is given.
void setInk(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::ButtonText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

// A tone, not a colour: the sheet can be open through a switch of scheme.
QLabel* label(const QString& text, double points, const AdaptiveColor& tone, QWidget* parent,
              QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return new ToneLabel(text, Typography::sized(points, weight, monospaced), tone, parent);
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    QLabel* result = label(title, 10, Palette::textTertiary, parent, QFont::Bold);
    // Starts from the label's own font, so the size and weight chosen above survive the added
    // spacing.
    QFont font = result->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    result->setFont(font);
    return result;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setInk(line, Palette::border.resolve(parent));
    return line;
}

QPushButton* button(const QString& text, QWidget* parent) {
    auto* result = new QPushButton(text, parent);
    // Return in the FEN field loads it and must trigger nothing else.
    result->setAutoDefault(false);
    result->setDefault(false);
    return result;
}

// Draws nothing when the style has no image for the piece.
void drawPiece(QPainter& painter, const QRectF& box, PieceStyle style, const chess::Piece& piece) {
    const PieceImage* image = PieceStyleInfo::pieceImage(style, piece.color, piece.kind);
    if (!image)
        return;
    // The raster is asked for in device pixels and drawn into a box in logical ones, so pieces
    // stay sharp: a box 56 wide on a screen of ratio 2 takes a raster of 112.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QImage& raster = image->raster(qRound(box.width() * ratio));
    painter.drawImage(box, raster);
}

} // namespace

// The sheet's board: squares in the small boards' colours, a1 dark, the
// en-passant square outlined in orange. Display only; clicks go to the sheet.
class BuilderBoard : public QWidget {
  public:
    // The board keeps no position of its own. It reads the draft, the orientation and the
    // selection from the sheet at each paint or click, and relies on refresh() to be repainted.
    BuilderBoard(PositionBuilderDialog& sheet, PieceStyle style, QWidget* parent)
        : QWidget(parent), sheet_(sheet), style_(style) {
        setObjectName(QStringLiteral("corvane.positionBuilder.board"));
        setFixedSize(8 * squarePoints, 8 * squarePoints);
        // A click here must not take the focus. Qt then looks up the parents for one that accepts
        // it and finds the sheet, where the arrows drive the palette.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // Files and ranks count from 0, and rows run downwards. For e4, file 4 and rank 3, the corner
    // is (240, 240) with White at the bottom and (180, 180) when flipped.
    QRect squareRect(chess::Square square) const {
        const int file = chess::fileOf(square);
        const int rank = chess::rankOf(square);
        const int column = sheet_.flipped() ? 7 - file : file;
        const int row = sheet_.flipped() ? rank : 7 - rank;
        return {column * squarePoints, row * squarePoints, squarePoints, squarePoints};
    }

    // The inverse of squareRect(): the point (250, 250) gives column 4 and row 4, so e4 unflipped.
    // The bounds test comes first because it keeps both quotients within 0 to 7: 479 / 60 is 7,
    // while 480 is already outside.
    std::optional<chess::Square> squareAt(const QPoint& point) const {
        if (!rect().contains(point))
            return std::nullopt;
        const int column = point.x() / squarePoints;
        const int row = point.y() / squarePoints;
        const int file = sheet_.flipped() ? 7 - column : column;
        const int rank = sheet_.flipped() ? row : 7 - row;
        return chess::makeSquare(file, rank);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        // The clip rounds the corners of the whole board, including whatever is drawn in a corner
        // square.
        painter.setClipPath(clip);
        const PositionDraft& draft = sheet_.model().draft();
        for (chess::Square square = 0; square < 64; ++square) {
            const QRect box = squareRect(square);
            // An even sum is dark: a1 gives 0 + 0, while h1 gives 7 + 0 and is light.
            const bool dark = (chess::fileOf(square) + chess::rankOf(square)) % 2 == 0;
            painter.fillRect(box, dark ? Palette::miniBoardDark : Palette::miniBoardLight);
            if (const auto& piece = draft.piece(square))
                drawPiece(painter, QRectF(box).adjusted(2, 2, -2, -2), style_, *piece);
            // Drawn after the piece so that the outline stays visible on an occupied square. An
            // unset en-passant square compares unequal to each of the 64.
            if (draft.enPassantSquare == square) {
                painter.setPen(QPen(Palette::systemOrange.resolve(this), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(box).adjusted(3, 3, -3, -3));
            }
        }
    }

    // Other buttons go to the base class; the right button's menu arrives separately through
    // contextMenuEvent().
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        const auto square = squareAt(event->position().toPoint());
        if (!square)
            return;
        const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
        // Shift is passed along with the selection, and clickPiece() decides what to place. No
        // repaint is asked for here: the model's change signal brings it through refresh().
        sheet_.model().place(PositionBuilderSheet::clickPiece(sheet_.selection(), shift), *square);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto square = squareAt(event->pos());
        if (!square)
            return;
        QMenu* menu = sheet_.squareMenu(*square);
        // popup() returns at once and the menu is a child of the sheet, so without this attribute
        // each right click would leave a menu behind until the sheet goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

  private:
    PositionBuilderDialog& sheet_;
    PieceStyle style_;
};

// One choice of the palette: a piece, or the eraser when it has none.
class PaletteCell : public QWidget {
  public:
    // The choice is fixed for the cell's life; whether it is the selected one is worked out when
    // painting.
    PaletteCell(PositionBuilderDialog& sheet, PaletteChoice choice, PieceStyle style, QWidget* parent)
        : QWidget(parent), sheet_(sheet), choice_(choice), style_(style) {
        setFixedSize(cellPoints, cellPoints);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    const PaletteChoice& choice() const { return choice_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Compared with the sheet's selection at paint time, so the cell stores no state that
        // could go stale, but it must be repainted when the selection changes.
        const bool selected = sameChoice(sheet_.selection());
        // Inset by half the 1.5 pen, so the selection's outline lies wholly inside the widget and
        // is not cut off.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(box, 4, 4);
        QColor accent = Palette::accent.resolve(this);
        // A selected cell gets the accent at a quarter of its strength, another one a faint white.
        QColor fill = selected ? accent : QColor(Qt::white);
        fill.setAlphaF(selected ? 0.25 : 0.05);
        painter.fillPath(shape, fill);
        if (choice_) {
            drawPiece(painter, QRectF(rect()).adjusted(3, 3, -3, -3), style_, *choice_);
        } else {
            // Centred by hand: (38 - 16) / 2 leaves 11 on each side.
            const int side = 16;
            painter.drawPixmap((width() - side) / 2, (height() - side) / 2,
                               SymbolIcons::pixmap(QStringLiteral("eraser"), side,
                                                   Palette::textPrimary.resolve(this), devicePixelRatioF()));
        }
        if (selected)
            painter.strokePath(shape, QPen(accent, 1.5));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            sheet_.setSelection(choice_);
    }

  private:
    // Two empty choices match, since both are the eraser, and an empty one does not match a piece.
    // Two pieces match on colour and kind; the remaining value a piece is built with plays no
    // part.
    bool sameChoice(const PaletteChoice& other) const {
        if (!choice_ || !other)
            return !choice_ && !other;
        return choice_->color == other->color && choice_->kind == other->kind;
    }

    PositionBuilderDialog& sheet_;
    PaletteChoice choice_;
    PieceStyle style_;
};

// A counter shown as it is, stepped by small buttons within its range; a spin
// box would clamp a loaded value outside it.
class CounterStepper : public QWidget {
  public:
    // The callback receives the wanted value, and nothing shown changes here. The number moves
    // when the draft has changed and refresh() calls display(), so the stepper cannot disagree
    // with the draft.
    CounterStepper(int minimum, int maximum, std::function<void(int)> write, QWidget* parent)
        : QWidget(parent), minimum_(minimum), maximum_(maximum), write_(std::move(write)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        value_ = label(QString(), 11, Palette::textPrimary, this, QFont::Normal, true);
        value_->setFixedWidth(28);
        value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value_);
        auto* arrows = new QVBoxLayout;
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        up_ = arrowButton(QStringLiteral("chevron.up"));
        down_ = arrowButton(QStringLiteral("chevron.down"));
        arrows->addWidget(up_);
        arrows->addWidget(down_);
        row->addLayout(arrows);
        connect(up_, &QToolButton::clicked, this, &CounterStepper::stepUp);
        connect(down_, &QToolButton::clicked, this, &CounterStepper::stepDown);
        // Reached with Tab and stepped with the arrows, as a stepper is.
        setFocusPolicy(Qt::TabFocus);
    }

    // From below the range, one step lands on its lower end: with a range of 1 to 999, a value of
    // -5 writes max(-4, 1) = 1. At or above the upper end nothing happens.
    void stepUp() {
        if (current_ < maximum_)
            write_(std::max(current_ + 1, minimum_));
    }
    // The mirror case: a loaded value of 200 in a range of 0 to 150 writes min(199, 150) = 150,
    // back in range with one step.
    void stepDown() {
        if (current_ > minimum_)
            write_(std::min(current_ - 1, maximum_));
    }

    // Takes values outside the range as they are. The arrow leading further out is disabled, and
    // the one leading back stays usable.
    void display(int value) {
        current_ = value;
        value_->setText(QString::number(value));
        up_->setEnabled(value < maximum_);
        down_->setEnabled(value > minimum_);
    }

    QLabel* valueLabel() const { return value_; }

  protected:
    // The arrows reach this point because the sheet's event filter lets them through while a
    // stepper has the focus.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Up)
            stepUp();
        else if (event->key() == Qt::Key_Down)
            stepDown();
        else
            QWidget::keyPressEvent(event);
    }

  private:
    QToolButton* arrowButton(const QString& symbol) {
        auto* result = new QToolButton(this);
        result->setIcon(SymbolIcons::icon(symbol));
        result->setIconSize(QSize(8, 8));
        result->setFixedSize(16, 11);
        result->setAutoRaise(true);
        // A click on an arrow leaves the focus where it was; the keyboard works through the
        // stepper itself.
        result->setFocusPolicy(Qt::NoFocus);
        return result;
    }

    int minimum_;
    int maximum_;
    int current_ = 0;
    std::function<void(int)> write_;
    QLabel* value_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

PositionBuilderDialog::PositionBuilderDialog(const PositionBuilderRequest& request, PieceStyle style,
                                             AppTooltips* tooltips, ToastCenter* toasts, QWidget* parent)
    : QDialog(parent), request_(request), style_(style), tooltips_(tooltips), toasts_(toasts),
      model_(request.start) {
    setObjectName(QStringLiteral("corvane.positionBuilder"));
    // Takes the presenting window's scheme now, so the colours resolved below match it.
    ensurePolished();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Position"));
    // The sheet itself must be able to hold the focus: showEvent() gives it the focus, and clicks
    // on the board and the palette fall back to it.
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Palette::background.resolve(this));
    setPalette(colours);
    setAutoFillBackground(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(18);
    stack->addWidget(buildEditingRow());
    stack->addWidget(buildFenRow());
    actionRow_ = buildActionRow();
    stack->addLayout(actionRow_);

    // The field opens with the given position's own FEN, while the draft's FEN is remembered
    // separately. followDraftFen() compares against the latter, so the opening text stays until
    // the draft's FEN really changes.
    showFen(fenField_, QString::fromStdString(request.start.fen()));
    lastDraftFen_ = model_.draft().fen();

    // The one route from the model to the widgets. Controls that edit the draft rely on it instead
    // of calling refresh() themselves.
    connect(&model_, &PositionBuilderModel::draftChanged, this, [this] {
        followDraftFen();
        refresh();
    });

    // Plain Escape already rejects through QDialog; this adds the variant with Ctrl.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(cancelShortcut, &QShortcut::activated, this, &QDialog::reject);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut. Both
    // are kept as members because refresh() enables them with the draft's validity.
    applyShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    applyEnterShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    for (QShortcut* shortcut : {applyShortcut_, applyEnterShortcut_})
        connect(shortcut, &QShortcut::activated, this, &PositionBuilderDialog::apply);
    // Needs the widgets and both shortcuts to exist, as it dereferences them. It also fills in the
    // texts before the height is measured and fixed on the next line.
    refresh();
    setFixedSize(sheetWidth, sizeHint().height());

    // finished() follows acceptance and rejection alike. apply() and search() run their callback
    // before accepting, so onClose comes last.
    connect(this, &QDialog::finished, this, [this] {
        if (request_.onClose)
            request_.onClose();
    });
}

// Covers destruction while still shown: by the time the base class tears the window down, the
// hideEvent() override can no longer run. The application object may itself be gone at exit.
PositionBuilderDialog::~PositionBuilderDialog() {
    if (filterInstalled_ && qApp)
        qApp->removeEventFilter(this);
}

void PositionBuilderDialog::giveTip(QWidget* widget, const QString& text) {
    giveTooltip(tooltips_, widget, text);
}

QWidget* PositionBuilderDialog::buildEditingRow() {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->setAlignment(Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("POSITION"), this));
    header->addStretch(1);
    flipButton_ = new QToolButton(this);
    flipButton_->setObjectName(QStringLiteral("corvane.positionBuilder.flip"));
    flipButton_->setAutoRaise(true);
    flipButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    flipButton_->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.arrow.down")));
    flipButton_->setIconSize(QSize(10, 10));
    flipButton_->setFont(Typography::sized(10, QFont::Normal));
    giveTip(flipButton_, QStringLiteral("Retourner l'échiquier (affichage uniquement)"));
    // Turns the display and leaves the draft alone; refresh() then rewrites the button's text and
    // repaints the board.
    connect(flipButton_, &QToolButton::clicked, this, [this] {
        flipped_ = !flipped_;
        refresh();
    });
    header->addWidget(flipButton_);
    left->addLayout(header);
    board_ = new BuilderBoard(*this, style_, this);
    left->addWidget(board_);
    left->addStretch(1);
    row->addLayout(left);

    row->addWidget(buildRightColumn(), 0, Qt::AlignTop);
    row->addStretch(1);
    return holder;
}

QWidget* PositionBuilderDialog::buildRightColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(360);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* palette = new QVBoxLayout;
    palette->setSpacing(6);
    // The hint has a line of its own: beside the title it would not fit the column.
    palette->addWidget(sectionTitle(QStringLiteral("PALETTE"), column));
    palette->addWidget(label(QStringLiteral("←→ pièce  ↑↓ couleur  Maj+clic = inverse"), 9,
                             Palette::textQuaternary, column, QFont::Normal, true));
    // White's row holds six pieces and the eraser, Black's six pieces. Seven cells of 38 with six
    // gaps of 4 take 290 of the column's 360.
    for (const chess::Color colour : {chess::Color::white, chess::Color::black}) {
        auto* cells = new QHBoxLayout;
        cells->setSpacing(4);
        // The cast relies on the piece kinds having the values 0 to 5; their order there is the
        // order of the cells.
        for (int kind = 0; kind < 6; ++kind) {
            auto* cell = new PaletteCell(*this, chess::Piece{colour, static_cast<chess::PieceKind>(kind), 0},
                                         style_, column);
            cells_ << cell;
            cells->addWidget(cell);
        }
        if (colour == chess::Color::white) {
            auto* eraser = new PaletteCell(*this, std::nullopt, style_, column);
            eraser->setObjectName(QStringLiteral("corvane.positionBuilder.eraser"));
            giveTip(eraser, QStringLiteral("Gomme — clic sur une case pour la vider"));
            cells_ << eraser;
            cells->addWidget(eraser);
        }
        cells->addStretch(1);
        palette->addLayout(cells);
    }
    stack->addLayout(palette);
    stack->addWidget(divider(column));

    auto* side = new QHBoxLayout;
    side->addWidget(sectionTitle(QStringLiteral("TRAIT"), column));
    side->addStretch(1);
    auto* sides = new SegmentedPicker({QStringLiteral("Blancs"), QStringLiteral("Noirs")}, column,
                                      SegmentedPicker::Widths::even);
    // The keyboard's, not the pointer's: a click leaves the arrows to the palette.
    sides->setSegmentFocusPolicy(Qt::TabFocus);
    whiteSide_ = sides->segment(0);
    blackSide_ = sides->segment(1);
    for (QPushButton* choice : {whiteSide_, blackSide_})
        choice->setFixedWidth(90);
    side->addWidget(sides);
    // Listens to clicked(), which setChecked() does not emit, so refresh() can set the buttons
    // without writing to the draft again.
    connect(whiteSide_, &QPushButton::clicked, this, [this] {
        model_.mutateDraft([](PositionDraft& draft) { draft.sideToMove = chess::Color::white; });
    });
    connect(blackSide_, &QPushButton::clicked, this, [this] {
        model_.mutateDraft([](PositionDraft& draft) { draft.sideToMove = chess::Color::black; });
    });
    stack->addLayout(side);

    auto* castling = new QVBoxLayout;
    castling->setSpacing(4);
    castling->addWidget(sectionTitle(QStringLiteral("DROITS DE ROQUE"), column));
    // Pairs each caption with the draft's field it edits. The order must match the array of rights
    // in refresh(), since both use the same index into castling_.
    const std::pair<const char*, bool PositionDraft::*> rights[4] = {{"O-O (B)", &PositionDraft::whiteOO},
                                                                     {"O-O-O (B)", &PositionDraft::whiteOOO},
                                                                     {"O-O (N)", &PositionDraft::blackOO},
                                                                     {"O-O-O (N)", &PositionDraft::blackOOO}};
    // Two boxes to a line: indexes 0 and 1 are White's rights, 2 and 3 Black's.
    for (int line = 0; line < 2; ++line) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = line * 2; i < line * 2 + 2; ++i) {
            auto* box = new QCheckBox(QString::fromUtf8(rights[i].first), column);
            box->setFont(Typography::sized(11, QFont::Normal));
            box->setFocusPolicy(Qt::TabFocus);
            // Copied out for the lambda, because the table is local and gone once the column is
            // built.
            const auto member = rights[i].second;
            // As with the side to move, clicked() reports the user's change and not the one
            // refresh() makes.
            connect(box, &QCheckBox::clicked, this, [this, member](bool on) {
                model_.mutateDraft([member, on](PositionDraft& draft) { draft.*member = on; });
            });
            castling_[i] = box;
            row->addWidget(box);
        }
        row->addStretch(1);
        castling->addLayout(row);
    }
    stack->addLayout(castling);

    auto* counters = new QVBoxLayout;
    counters->setSpacing(4);
    counters->addWidget(sectionTitle(QStringLiteral("COMPTEURS"), column));
    // The stepper's range bounds what its arrows can write, not what a FEN may load. The lower
    // bound is repeated in the callback, so the draft gets no negative clock from here.
    halfmove_ = new CounterStepper(
        0, 150,
        [this](int value) {
            model_.mutateDraft([value](PositionDraft& draft) { draft.halfmoveClock = std::max(value, 0); });
        },
        column);
    // Move numbers start at 1, and the callback holds to that too.
    fullmove_ = new CounterStepper(
        1, 999,
        [this](int value) {
            model_.mutateDraft([value](PositionDraft& draft) { draft.fullmoveNumber = std::max(value, 1); });
        },
        column);
    const std::pair<QString, CounterStepper*> counterRows[] = {
        {QStringLiteral("Règle des 50 coups"), halfmove_}, {QStringLiteral("Numéro de coup"), fullmove_}};
    for (const auto& [title, stepper] : counterRows) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(title, 11, Palette::textPrimary, column));
        row->addStretch(1);
        row->addWidget(stepper);
        counters->addLayout(row);
    }
    stack->addLayout(counters);

    auto* edits = new QHBoxLayout;
    edits->setSpacing(8);
    // Each button runs one operation of the model, held as a pointer to member; the widgets then
    // follow through the change signal.
    const std::pair<QString, void (PositionBuilderModel::*)()> editButtons[] = {
        {QStringLiteral("Vider"), &PositionBuilderModel::clear},
        {QStringLiteral("Position de départ"), &PositionBuilderModel::resetToStart},
        {QStringLiteral("Symétrique"), &PositionBuilderModel::mirror}};
    for (const auto& [title, operation] : editButtons) {
        QPushButton* edit = button(title, column);
        edit->setFont(Typography::sized(11, QFont::Normal));
        // The object name contains the visible title, so rewording a button also renames it for
        // whoever looks it up.
        edit->setObjectName(QStringLiteral("corvane.positionBuilder.") + title);
        connect(edit, &QPushButton::clicked, this, [this, operation] { (model_.*operation)(); });
        edits->addWidget(edit);
    }
    edits->addStretch(1);
    stack->addLayout(edits);
    stack->addWidget(divider(column));

    auto* validation = new QVBoxLayout;
    validation->setSpacing(4);
    auto* validationHeader = new QHBoxLayout;
    validationHeader->setSpacing(4);
    validationIcon_ = new QLabel(column);
    validationIcon_->setFixedSize(10, 10);
    validationHeader->addWidget(validationIcon_);
    validationTitle_ = sectionTitle(QString(), column);
    validationHeader->addWidget(validationTitle_);
    validationHeader->addStretch(1);
    validation->addLayout(validationHeader);
    // A fixed height with scrolling lets the number of messages vary without pushing against the
    // sheet's fixed size.
    auto* scroll = new QScrollArea(column);
    scroll->setFixedHeight(110);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even when not needed, so the width left for the wrapped messages stays the same as the
    // list grows or shrinks.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto* lines = new QWidget(scroll);
    lines->setAutoFillBackground(false);
    validationList_ = new QVBoxLayout(lines);
    validationList_->setContentsMargins(0, 0, 0, 0);
    validationList_->setSpacing(3);
    // The stretch stays last and holds the messages at the top; refresh() inserts its lines before
    // it.
    validationList_->addStretch(1);
    scroll->setWidget(lines);
    validation->addWidget(scroll);
    stack->addLayout(validation);
    return column;
}

QWidget* PositionBuilderDialog::buildFenRow() {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(sectionTitle(QStringLiteral("FEN"), holder));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    fenField_ = new QLineEdit(holder);
    fenField_->setObjectName(QStringLiteral("corvane.positionBuilder.fen"));
    fenField_->setFont(Typography::sized(11, QFont::Normal, true));
    fenField_->setAccessibleName(QStringLiteral("Position FEN"));
    // Return in the field and the button beside it take the same path.
    connect(fenField_, &QLineEdit::returnPressed, this, &PositionBuilderDialog::loadFEN);
    row->addWidget(fenField_, 1);
    load_ = button(QStringLiteral("Charger"), holder);
    connect(load_, &QPushButton::clicked, this, &PositionBuilderDialog::loadFEN);
    row->addWidget(load_);
    auto iconButton = [holder, this](const QString& symbol, const QString& tip) {
        auto* result = new QToolButton(holder);
        result->setIcon(SymbolIcons::icon(symbol));
        result->setIconSize(QSize(14, 14));
        giveTip(result, tip);
        return result;
    };
    copyFen_ =
        iconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copier le FEN de la position affichée"));
    connect(copyFen_, &QToolButton::clicked, this, &PositionBuilderDialog::copyFEN);
    row->addWidget(copyFen_);
    pasteFen_ = iconButton(QStringLiteral("doc.on.clipboard"),
                           QStringLiteral("Coller un FEN depuis le presse-papier"));
    connect(pasteFen_, &QToolButton::clicked, this, &PositionBuilderDialog::pasteFEN);
    row->addWidget(pasteFen_);
    stack->addLayout(row);
    // Has a text from the start, so the room reserved while it is hidden is already one line high.
    fenError_ = label(QStringLiteral("FEN invalide — rien chargé"), 10, Palette::danger, holder);
    // Keeps its room while hidden, so the sheet never changes height.
    QSizePolicy policy = fenError_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    fenError_->setSizePolicy(policy);
    fenError_->setVisible(false);
    stack->addWidget(fenError_);
    return holder;
}

QBoxLayout* PositionBuilderDialog::buildActionRow() {
    auto* row = new QHBoxLayout;
    copyImage_ = button(QStringLiteral("Copier en image"), this);
    copyImage_->setIcon(SymbolIcons::icon(QStringLiteral("doc.on.clipboard")));
    giveTip(copyImage_, QStringLiteral("Copie la position éditée comme image PNG dans le presse-papier"));
    connect(copyImage_, &QPushButton::clicked, this, &PositionBuilderDialog::copyImage);
    row->addWidget(copyImage_);
    row->addStretch(1);
    cancel_ = button(QStringLiteral("Annuler"), this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel_);
    // The button exists only when the caller can search; refresh() tests the pointer for that
    // reason.
    if (request_.onSearch) {
        search_ = button(request_.searchButtonTitle.isEmpty() ? QStringLiteral("Rechercher cette position")
                                                              : request_.searchButtonTitle,
                         this);
        giveTip(search_, QStringLiteral("Cherche cette position dans vos parties et vos études, "
                                        "transpositions comprises"));
        connect(search_, &QPushButton::clicked, this, &PositionBuilderDialog::search);
        row->addWidget(search_);
    }
    apply_ = button(QStringLiteral("Analyser sur l'échiquier"), this);
    giveTip(apply_, QStringLiteral("Transfère la position sur l'échiquier principal et lance le moteur"));
    connect(apply_, &QPushButton::clicked, this, &PositionBuilderDialog::apply);
    row->addWidget(apply_);
    return row;
}

// Repaints the whole palette: the cell that loses the highlight needs it as much as the one that
// gains it.
void PositionBuilderDialog::setSelection(const PaletteChoice& choice) {
    selection_ = choice;
    for (PaletteCell* cell : cells_)
        cell->update();
}

QWidget* PositionBuilderDialog::board() const {
    return board_;
}

// In the board's coordinates, not the sheet's, and dependent on the current orientation.
QPoint PositionBuilderDialog::squareCentre(chess::Square square) const {
    return board_->squareRect(square).center();
}

// The caller decides how the menu is shown and when it is deleted. The actions capture the square,
// not a point, so they still mean the same square if the board has been turned.
QMenu* PositionBuilderDialog::squareMenu(chess::Square square) {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Vider la case"), this,
                    [this, square] { model_.place(std::nullopt, square); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Marquer en passant ici"), this, [this, square] {
        model_.mutateDraft([square](PositionDraft& draft) { draft.enPassantSquare = square; });
    });
    // Offered whenever an en-passant square is set, whichever square was clicked.
    if (model_.draft().enPassantSquare)
        menu->addAction(QStringLiteral("Effacer en passant"), this, [this] {
            model_.mutateDraft([](PositionDraft& draft) { draft.enPassantSquare.reset(); });
        });
    return menu;
}

QStringList PositionBuilderDialog::validationLines() const {
    QStringList lines;
    for (const QLabel* line : validationLabels_)
        lines << line->text();
    return lines;
}

QLabel* PositionBuilderDialog::halfmoveLabel() const {
    return halfmove_->valueLabel();
}

QLabel* PositionBuilderDialog::fullmoveLabel() const {
    return fullmove_->valueLabel();
}

// Compares with the draft's previous FEN, not with the field. A change that leaves the FEN as it
// was, such as a right left out of it, therefore does not wipe out a text the user is still
// typing.
void PositionBuilderDialog::followDraftFen() {
    const QString fen = model_.draft().fen();
    if (fen == lastDraftFen_)
        return;
    lastDraftFen_ = fen;
    // Already the same text: setting it again would move the cursor for nothing.
    if (fenField_->text() == fen)
        return;
    showFen(fenField_, fen);
    setFenInvalid(false);
}

// Sets the flag, the message and the field's red border together so that they cannot diverge. An
// empty style sheet gives the field its normal look back.
void PositionBuilderDialog::setFenInvalid(bool invalid) {
    fenInputInvalid_ = invalid;
    fenError_->setVisible(invalid);
    fenField_->setStyleSheet(invalid
                                 ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; }")
                                       .arg(Palette::danger.resolve(this).name())
                                 : QString());
}

// Rebuilds what is shown from the draft and the orientation, whatever the cause of the call. It
// may be called repeatedly, as it writes nothing to the model.
void PositionBuilderDialog::refresh() {
    const PositionDraft& draft = model_.draft();
    flipButton_->setText(flipped_ ? QStringLiteral("Noirs en bas") : QStringLiteral("Blancs en bas"));
    whiteSide_->setChecked(draft.sideToMove == chess::Color::white);
    blackSide_->setChecked(draft.sideToMove == chess::Color::black);
    const bool rights[4] = {draft.whiteOO, draft.whiteOOO, draft.blackOO, draft.blackOOO};
    for (int i = 0; i < 4; ++i)
        castling_[i]->setChecked(rights[i]);
    halfmove_->display(draft.halfmoveClock);
    fullmove_->display(draft.fullmoveNumber);

    const QStringList messages = model_.validationMessages();
    const bool valid = messages.isEmpty();
    validationIcon_->setPixmap(SymbolIcons::pixmap(
        valid ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"), 10,
        (valid ? Palette::success : Palette::systemOrange).resolve(this), devicePixelRatioF()));
    validationTitle_->setText(valid ? QStringLiteral("VALIDATION") : QStringLiteral("À CORRIGER"));
    // Deleting a label also takes it out of the layout, so the stretch alone remains and the new
    // lines can be inserted from index 0.
    for (QLabel* line : validationLabels_)
        delete line;
    validationLabels_.clear();
    QWidget* lines = validationList_->parentWidget();
    // A valid draft gets this line first and then any ignored rights; an invalid one lists its
    // faults alone.
    if (valid)
        validationLabels_ << label(QStringLiteral("Position valide — prête à appliquer."), 11,
                                   Palette::textSecondary, lines);
    // A valid draft may still hold rights its position cannot have: said, and left out of its FEN.
    for (const QString& message : valid ? model_.ignoredMessages() : messages) {
        QLabel* line = label(QStringLiteral("• ") + message, 11, Palette::systemOrange, lines);
        line->setWordWrap(true);
        validationLabels_ << line;
    }
    for (int i = 0; i < validationLabels_.size(); ++i) {
        // Index i puts the line before the stretch, in message order. A child added to a parent
        // already on screen starts hidden, so it is shown explicitly.
        validationList_->insertWidget(i, validationLabels_[i]);
        validationLabels_[i]->show();
    }

    // Gates the image, the search and the apply action, along with its shortcuts. Cancelling and
    // the FEN buttons stay available, so an unfinished draft can still be copied or replaced.
    const bool usable = draft.isValid();
    copyImage_->setEnabled(usable);
    apply_->setEnabled(usable);
    if (search_)
        search_->setEnabled(usable);
    applyShortcut_->setEnabled(usable);
    applyEnterShortcut_->setEnabled(usable);
    board_->update();
}

// Goes through the draft's FEN, so the caller receives just what that text expresses. Empty when
// the text does not parse as a position.
std::optional<chess::Position> PositionBuilderDialog::readablePosition() const {
    return chess::Position::fromFen(model_.draft().fen().toStdString());
}

// Reads the field into a new draft. On refusal the current draft and the typed text are both left
// as they were, so the user can correct the text.
void PositionBuilderDialog::loadFEN() {
    const PositionDraft::Loaded loaded = PositionDraft::loadFEN(fenField_->text());
    if (!loaded.draft) {
        // The reason is appended after a colon, so its first letter is lowered. The emptiness test
        // protects the access to that letter; without a reason the general message is shown alone.
        QString reason = loaded.refusal;
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        fenError_->setText(reason.isEmpty() ? QStringLiteral("FEN invalide — rien chargé")
                                            : QStringLiteral("FEN invalide — rien chargé : ") + reason);
        setFenInvalid(true);
        return;
    }
    // A text that loads is no longer invalid, even when the field already shows the draft's FEN.
    setFenInvalid(false);
    // Replaces the whole draft at once; when its FEN differs from the last one, followDraftFen()
    // rewrites the field through the change signal.
    model_.setDraft(*loaded.draft);
    // Rights the position cannot have leave the text, even when the draft's FEN was already that.
    if (fenField_->text() != model_.draft().fen())
        showFen(fenField_, model_.draft().fen());
}

// The clipboard's text replaces the field's content before it is judged, so a refused text stays
// visible beside its error. A clipboard without text changes nothing.
void PositionBuilderDialog::pasteFEN() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    showFen(fenField_, data->text());
    loadFEN();
}

// Takes the draft's FEN, not the field's text: something typed but not yet loaded is not copied.
void PositionBuilderDialog::copyFEN() {
    QGuiApplication::clipboard()->setText(model_.draft().fen());
    if (toasts_)
        toasts_->show(QStringLiteral("FEN copié"), Toast::Level::success,
                      QStringLiteral("checkmark.circle.fill"), 3.0);
}

// The picture keeps the orientation and the piece style on screen. An unreadable draft leaves the
// clipboard as it was.
void PositionBuilderDialog::copyImage() {
    const auto position = readablePosition();
    if (!position)
        return;
    QGuiApplication::clipboard()->setImage(renderPositionImage(*position, flipped_, 96, style_));
    if (toasts_)
        toasts_->show(QStringLiteral("Image copiée dans le presse-papier"), Toast::Level::success,
                      QStringLiteral("doc.on.clipboard.fill"), 3.0);
}

// The button's state stands for the draft's validity, which also covers a call that does not come
// from the button.
void PositionBuilderDialog::apply() {
    if (!apply_->isEnabled())
        return;
    const auto position = readablePosition();
    if (!position)
        return;
    // Runs while the sheet is still open; accepting afterwards triggers onClose.
    if (request_.onApply)
        request_.onApply(*position);
    accept();
}

// Same order as apply(): the callback first, then the closing. With no callback or no readable
// position the sheet stays open.
void PositionBuilderDialog::search() {
    const auto position = readablePosition();
    if (!position || !request_.onSearch)
        return;
    request_.onSearch(*position);
    accept();
}

// Sees events for the whole application, so it lets through whatever is not an arrow key pressed
// in this window. Returning false leaves the event to its normal receiver.
bool PositionBuilderDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Drops receivers that are not widgets and those in another window. An open menu is a window
    // of its own and so keeps its arrows.
    if (!target || target->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    PaletteArrow arrow;
    switch (key->key()) {
    case Qt::Key_Left:
        arrow = PaletteArrow::left;
        break;
    case Qt::Key_Right:
        arrow = PaletteArrow::right;
        break;
    case Qt::Key_Up:
        arrow = PaletteArrow::up;
        break;
    case Qt::Key_Down:
        arrow = PaletteArrow::down;
        break;
    default:
        return false;
    }
    // Kinds of widgets where arrows move a cursor or change a value. A null pointer fails each
    // cast and counts as none of them.
    const auto editsText = [](const QWidget* widget) {
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
               qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QComboBox*>(widget);
    };
    // A control reached with Tab takes the arrows it works with.
    const auto stepsWithArrows = [this](const QWidget* widget) {
        // Needs dynamic_cast because CounterStepper does not declare Q_OBJECT. The null test also
        // keeps a missing focus widget from being compared with the side buttons.
        return widget &&
               (dynamic_cast<const CounterStepper*>(widget) || widget == whiteSide_ || widget == blackSide_);
    };
    // The receiver and the focused widget are both checked, as an event can reach a parent while a
    // child holds the focus.
    if (editsText(target) || editsText(focusWidget()) || stepsWithArrows(focusWidget()))
        return false;
    // Returning true consumes the key, so it does not also move the focus between controls.
    setSelection(PositionBuilderSheet::handleArrowKey(selection_, arrow));
    return true;
}

// The pointer test matters during construction: setting the palette there sends this event before
// the widgets exist, and refresh() would dereference them.
void PositionBuilderDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The validation's symbol is drawn in the scheme's colours.
    if (event->type() == QEvent::PaletteChange && validationIcon_)
        refresh();
}

void PositionBuilderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The filter is in place only while the sheet is shown, and the flag keeps installing and
    // removing paired across repeated shows.
    if (!filterInstalled_) {
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    // The sheet itself takes the keys once shown, so the arrows reach the palette at once.
    QMetaObject::invokeMethod(
        this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// Removed on hiding, so a sheet that is closed but not yet deleted no longer takes the
// application's arrow keys.
void PositionBuilderDialog::hideEvent(QHideEvent* event) {
    if (filterInstalled_) {
        qApp->removeEventFilter(this);
        filterInstalled_ = false;
    }
    QDialog::hideEvent(event);
}

// Returns at once, with the sheet open and owning its own end: it is deleted when it closes. The
// callbacks run later, so what they refer to must live until then.
void presentPositionBuilder(const PositionBuilderRequest& request, PieceStyle style, AppTooltips* tooltips,
                            ToastCenter* toasts) {
    auto* sheet = new PositionBuilderDialog(request, style, tooltips, toasts, request.parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace corvane
