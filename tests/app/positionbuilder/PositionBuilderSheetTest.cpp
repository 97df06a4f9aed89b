/*
 * Drives the real position builder dialog with mouse, keyboard and clipboard, and compares what it
 * shows with the draft in its model. Most tests go through a small fixture that opens the dialog,
 * waits until it is active and counts the callbacks it makes. Edits reach the model from the
 * board, the square menu, the FEN field or the controls, and the field, labels and buttons are
 * then expected to follow. Applying, searching and cancelling each end with the dialog hidden and
 * the close callback counted. The French texts are compared literally, so rewording the dialog
 * means changing them here too.
 */
#include "app/look/Appearance.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/ToastCenter.h"
#include "app/positionbuilder/PositionBuilderDialog.h"
#include "core/settings/Settings.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using chess::Color;
using chess::PieceKind;

namespace {

chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

PaletteChoice piece(Color colour, PieceKind kind) {
    return chess::Piece{colour, kind, 0};
}

// Counts the callbacks the dialog makes. lastFen is written only by the apply callback, so it
// stays empty until a position has been applied.
struct Calls {
    int applied = 0;
    int searched = 0;
    int closed = 0;
    QString lastFen;
};

// The callbacks capture this, so a fixture has to stay where it was built.
class Sheet {
  public:
    explicit Sheet(bool withSearch = true, chess::Position start = chess::Position::standard()) {
        PositionBuilderRequest request;
        request.start = start;
        request.onApply = [this](const chess::Position& p) {
            ++calls.applied;
            calls.lastFen = QString::fromStdString(p.fen());
        };
        // Without a search callback the dialog has no search button at all, which the action row
        // test checks.
        if (withSearch)
            request.onSearch = [this](const chess::Position&) { ++calls.searched; };
        request.onClose = [this] { ++calls.closed; };
        dialog = std::make_unique<PositionBuilderDialog>(request, PieceStyle::miravel, nullptr, &toasts);
        dialog->show();
        // Key presses and focus changes need an active window, so the constructor waits for
        // exposure and then for activation. It uses EXPECT because the fatal ASSERT macros return
        // from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    // squareCentre gives a point in board coordinates for the current orientation, so a test names
    // the square and need not care whether the board is flipped.
    void click(const char* square, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(dialog->board(), Qt::LeftButton, modifiers, dialog->squareCentre(sq(square)));
    }

    // Chooses a menu entry by its exact text without showing the menu. The menu is owned here and
    // outlives the trigger; a text that matches nothing is recorded as a failure instead of
    // passing silently.
    void triggerMenu(const char* square, const QString& text) {
        std::unique_ptr<QMenu> menu(dialog->squareMenu(sq(square)));
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action->trigger();
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    // Takes ownership of the menu and deletes it once the texts are copied, so callers can pass
    // the result of squareMenu directly. Separators are left out of the list.
    static QStringList menuTexts(QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        delete menu;
        return texts;
    }

    // The order matters: members are destroyed in reverse, so the dialog goes first, while the
    // counters its callbacks write to and the toast centre it points at still exist.
    Calls calls;
    ToastCenter toasts;
    std::unique_ptr<PositionBuilderDialog> dialog;
};

} // namespace

TEST(PositionBuilderSheet, TheSideToMoveShowsInBothSchemes) {
    test::ScopedAppStyle style;
    Sheet sheet;
    auto* sides = sheet.dialog->findChild<SegmentedPicker*>();
    ASSERT_TRUE(sides);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        takeColorScheme(sheet.dialog.get(), scheme);
        // Lets pending style and paint events run before the segments are measured, otherwise the
        // previous scheme could still be on screen.
        QApplication::processEvents();
        for (const std::string& fault :
             test::segmentFaults(*sides, scheme == ColorScheme::light ? "light" : "dark"))
            ADD_FAILURE() << fault;
    }
}

// Open over a window while its scheme switches, each text still reads on the sheet's ground.
TEST(PositionBuilderSheet, TextsFollowASwitchOfTheWindowBehind) {
    test::ScopedSettings scoped;
    Settings settings;
    QWidget host;
    // Only the host is attached to the settings. The sheet is its child and has to pick up the
    // scheme from it.
    WindowAppearance::attach(&host, &settings);
    host.show();
    PositionBuilderRequest request;
    request.start = chess::Position::standard();
    ToastCenter toasts;
    PositionBuilderDialog sheet(request, PieceStyle::miravel, nullptr, &toasts, &host);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Going back to light covers the switch in both directions, and the first pass also covers the
    // starting state.
    for (const char* scheme : {"light", "dark", "light"}) {
        settings.setValue("tessalt.appearance", scheme);
        QApplication::processEvents();
        const QImage shot = sheet.grab().toImage();
        const QColor ground = Palette::background.resolve(&sheet);
        EXPECT_EQ(colorSchemeOf(&sheet), colorSchemeOf(&host)) << scheme;
        QList<QLabel*> texts = sheet.findChildren<QLabel*>();
        // Keeps only the visible texts under test. The standard position is valid and gives a
        // single validation line, so with the two counters exactly three labels must remain;
        // another number means the filter no longer matches the sheet.
        texts.removeIf([&](QLabel* label) {
            return label->text().isEmpty() || !label->isVisibleTo(&sheet) ||
                   (label != sheet.halfmoveLabel() && label != sheet.fullmoveLabel() &&
                    !sheet.validationLines().contains(label->text()));
        });
        ASSERT_EQ(texts.size(), 3) << "two counters and the validation line";
        // The screenshot covers the whole sheet, so each label's rectangle is mapped to sheet
        // coordinates before its ink is compared with the background. A ratio of at least 3 is
        // required.
        for (QLabel* text : texts)
            EXPECT_GE(test::inkContrast(shot, QRect(text->mapTo(&sheet, QPoint()), text->size()), ground),
                      3.0)
                << scheme << " " << text->text().toStdString();
    }
}

TEST(PositionBuilderSheet, ArrowKeysWalkThePaletteButNotInTheFenField) {
    struct Case {
        PaletteChoice from;
        std::vector<Qt::Key> keys;
        PaletteChoice to;
    };
    // The last case chains two keys: left from the white pawn wraps to the white king, then up
    // swaps the colour and gives the black king.
    const Case cases[] = {
        {std::nullopt, {Qt::Key_Left}, piece(Color::white, PieceKind::pawn)},
        {std::nullopt, {Qt::Key_Right}, piece(Color::white, PieceKind::pawn)},
        {std::nullopt, {Qt::Key_Up}, std::nullopt},
        {piece(Color::white, PieceKind::king), {Qt::Key_Right}, piece(Color::white, PieceKind::pawn)},
        {piece(Color::white, PieceKind::pawn),
         {Qt::Key_Left, Qt::Key_Up},
         piece(Color::black, PieceKind::king)},
    };
    Sheet sheet;
    EXPECT_EQ(sheet.dialog->selection(), piece(Color::white, PieceKind::pawn));
    for (const Case& c : cases) {
        sheet.dialog->setSelection(c.from);
        for (Qt::Key key : c.keys)
            QTest::keyClick(sheet.dialog.get(), key);
        EXPECT_EQ(sheet.dialog->selection(), c.to);
    }

    // A click on a palette cell or a check box leaves the arrows to the palette.
    sheet.dialog->setSelection(piece(Color::white, PieceKind::pawn));
    // The key goes to the board widget, not to the dialog, and must still move the palette from
    // pawn to knight.
    QTest::keyClick(sheet.dialog->board(), Qt::Key_Right);
    EXPECT_EQ(sheet.dialog->selection(), piece(Color::white, PieceKind::knight));

    QLineEdit* field = sheet.dialog->fenField();
    field->setFocus();
    // Starting at 5 leaves room to move: the left arrow must bring the cursor to 4, and neither it
    // nor the up arrow may change the selected knight.
    field->setCursorPosition(5);
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 4);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(sheet.dialog->selection(), piece(Color::white, PieceKind::knight));
}

// Every control of the sheet is reached with Tab and worked from the keyboard;
// a focused counter takes the arrows it steps with, the rest leave them to the palette.
TEST(PositionBuilderSheet, TabReachesEveryControl) {
    Sheet sheet;
    PositionBuilderDialog& dialog = *sheet.dialog;
    QWidget* halfmove = dialog.halfmoveLabel()->parentWidget();
    QWidget* fullmove = dialog.fullmoveLabel()->parentWidget();
    dialog.setFocus();
    QList<QWidget*> walked;
    // Forty presses put a bound on the walk, and it stops early if nothing has focus. Only the
    // widgets reached are recorded; their order is not checked.
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    QList<QWidget*> castling;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        castling << box;
    ASSERT_EQ(castling.size(), 4);
    // The counters are represented by the parents of their labels, since it is the parent that
    // takes the focus. For the side picker, reaching its first segment is enough; the other side
    // is chosen with the arrows below.
    QList<QWidget*> wanted{dialog.flipButton(), halfmove, fullmove, dialog.fenField(), dialog.applyButton()};
    wanted << castling;
    auto* sides = dialog.findChild<SegmentedPicker*>();
    ASSERT_TRUE(sides);
    wanted << sides->segment(0);
    for (QWidget* widget : wanted)
        EXPECT_TRUE(walked.contains(widget))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();

    // A castling right toggled with the space bar, the side chosen with the arrows.
    castling[0]->setFocus();
    // The standard position starts with all rights set, so one press of the space bar turns
    // White's short castling off. The first box found is expected to be that one.
    QTest::keyClick(castling[0], Qt::Key_Space);
    EXPECT_FALSE(dialog.model().draft().whiteOO);
    sides->segment(0)->setFocus();
    QTest::keyClick(sides->segment(0), Qt::Key_Right);
    EXPECT_EQ(dialog.model().draft().sideToMove, Color::black);
    // The arrows on a check box still walk the palette.
    dialog.setSelection(piece(Color::white, PieceKind::pawn));
    castling[0]->setFocus();
    QTest::keyClick(castling[0], Qt::Key_Right);
    EXPECT_EQ(dialog.selection(), piece(Color::white, PieceKind::knight));

    // A counter steps with up and down, within its range, and keeps the palette.
    halfmove->setFocus();
    // From 0, up, up and down give 1. Had these three presses leaked to the palette, they would
    // have swapped the colour three times and left a black knight, which the selection check would
    // catch.
    QTest::keyClick(halfmove, Qt::Key_Up);
    QTest::keyClick(halfmove, Qt::Key_Up);
    QTest::keyClick(halfmove, Qt::Key_Down);
    EXPECT_EQ(dialog.model().draft().halfmoveClock, 1);
    EXPECT_EQ(dialog.selection(), piece(Color::white, PieceKind::knight));
    fullmove->setFocus();
    // The standard position is already at move 1, so a step down must leave the number as it is.
    QTest::keyClick(fullmove, Qt::Key_Down);
    EXPECT_EQ(dialog.model().draft().fullmoveNumber, 1) << "never below 1";
}

TEST(PositionBuilderSheet, BoardClicksAndTheSquareMenu) {
    Sheet sheet;
    PositionBuilderModel& model = sheet.dialog->model();

    sheet.dialog->setSelection(piece(Color::black, PieceKind::knight));
    // Shift places the opposite colour for this click only: a white knight lands on e4 while the
    // palette still holds the black one, as the plain click on d5 then confirms.
    sheet.click("e4", Qt::ShiftModifier);
    ASSERT_TRUE(model.draft().piece(sq("e4")));
    EXPECT_EQ(model.draft().piece(sq("e4"))->color, Color::white);
    EXPECT_EQ(model.draft().piece(sq("e4"))->kind, PieceKind::knight);
    EXPECT_EQ(sheet.dialog->selection(), piece(Color::black, PieceKind::knight));
    sheet.click("d5");
    EXPECT_EQ(model.draft().piece(sq("d5"))->color, Color::black);

    sheet.dialog->setSelection(std::nullopt);
    // Shift has no effect on the eraser, so the e2 pawn is simply removed.
    sheet.click("e2", Qt::ShiftModifier);
    EXPECT_FALSE(model.draft().piece(sq("e2")));

    // Flipped, the same point is the mirrored square.
    sheet.dialog->flipButton()->click();
    EXPECT_EQ(sheet.dialog->flipButton()->text(), QStringLiteral("Noirs en bas"));
    const QString before = model.draft().fen();
    EXPECT_EQ(sheet.dialog->fenField()->text(), before);
    // Squares are 60 units wide, so the bottom row starts at 7 × 60 = 420. With Black at the
    // bottom, the bottom left square is h8.
    EXPECT_TRUE(QRect(0, 420, 60, 60).contains(sheet.dialog->squareCentre(sq("h8"))));
    // The board has to be turned back, because the pixel read further down belongs to a1 only when
    // White is at the bottom.
    sheet.dialog->flipButton()->click();

    EXPECT_EQ(Sheet::menuTexts(sheet.dialog->squareMenu(sq("a1"))),
              (QStringList{"Vider la case", "Marquer en passant ici"}));
    // The menu sets the mark on whichever square it is opened for, even a1, where no en passant
    // can happen. The draft stores it as given.
    sheet.triggerMenu("a1", QStringLiteral("Marquer en passant ici"));
    EXPECT_EQ(model.draft().enPassantSquare, sq("a1"));
    const QImage board = sheet.dialog->board()->grab().toImage();
    // The point (3, 450) lies just inside the left edge of a1, halfway up, so it hits the outline
    // and not the rook. The grabbed image is in device pixels, hence the multiplication by the
    // pixel ratio.
    const QColor outline =
        board.pixelColor(QPoint(3 * board.devicePixelRatio(), 450 * board.devicePixelRatio()));
    EXPECT_GT(outline.red(), 200);
    EXPECT_LT(outline.blue(), 60);
    EXPECT_EQ(Sheet::menuTexts(sheet.dialog->squareMenu(sq("a1"))),
              (QStringList{"Vider la case", "Marquer en passant ici", "Effacer en passant"}));
    // A draft has one en passant square, so the menu of any square, here b8, can clear the mark
    // set on a1.
    sheet.triggerMenu("b8", QStringLiteral("Effacer en passant"));
    EXPECT_FALSE(model.draft().enPassantSquare);
    sheet.triggerMenu("a1", QStringLiteral("Vider la case"));
    EXPECT_FALSE(model.draft().piece(sq("a1")));
}

TEST(PositionBuilderSheet, FenFieldLoadsAndFollowsTheDraft) {
    Sheet sheet;
    PositionBuilderDialog& dialog = *sheet.dialog;
    QLineEdit* field = dialog.fenField();
    EXPECT_EQ(field->text(), QString::fromStdString(chess::Position::standard().fen()));

    const QString fen = QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 40");
    // Surrounding blanks are tolerated on loading, and the field is then rewritten with the
    // draft's own FEN.
    field->setText(QStringLiteral("  ") + fen + QStringLiteral("\n"));
    dialog.loadButton()->click();
    EXPECT_EQ(dialog.model().draft().fen(), fen);
    EXPECT_EQ(field->text(), fen);
    EXPECT_FALSE(dialog.fenErrorLabel()->isVisibleTo(&dialog));

    field->setText(QStringLiteral("abc"));
    // Return in the field loads the text and must not set off the apply action. A refused text
    // leaves the earlier draft in place and the dialog open, which the checks below confirm.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.fenInputInvalid());
    EXPECT_TRUE(dialog.fenErrorLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.fenErrorLabel()->text(),
              QStringLiteral(
                  "FEN invalide — rien chargé : la disposition des pièces de la position FEN est invalide"));
    EXPECT_EQ(dialog.model().draft().fen(), fen);
    EXPECT_EQ(sheet.calls.applied, 0);
    EXPECT_TRUE(dialog.isVisible());

    // The palette still holds its initial white pawn, so this click puts one on d4 and rank 4
    // reads 3P4. Any such edit replaces the bad text with the draft's FEN and clears the error.
    sheet.click("d4");
    EXPECT_FALSE(dialog.fenInputInvalid());
    EXPECT_FALSE(dialog.fenErrorLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(field->text(), dialog.model().draft().fen());
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("4k3/8/8/8/3P4/")));

    // A half-move clock of 200 is loaded as written, without being cut to a lower limit, and both
    // counters show the new values.
    field->setText(QStringLiteral("4k3/8/8/8/8/8/8/4K3 b - - 200 12"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.model().draft().halfmoveClock, 200);
    EXPECT_EQ(dialog.halfmoveLabel()->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog.fullmoveLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(sheet.calls.applied, 0);

    // Pasting loads at once, without Return. A refused text sets the same error state as typed
    // text, and the next good one clears it.
    QGuiApplication::clipboard()->setText(QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1 oops"));
    dialog.pasteFenButton()->click();
    EXPECT_TRUE(dialog.fenInputInvalid());
    QGuiApplication::clipboard()->setText(QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    dialog.pasteFenButton()->click();
    EXPECT_FALSE(dialog.fenInputInvalid());
    EXPECT_TRUE(dialog.model().draft().whiteOOO);
}

// A FEN longer than its field shows from its first character, whether it came
// with the sheet or follows an edit of the board.
TEST(PositionBuilderSheet, LongFenShowsItsStart) {
    const auto start =
        chess::Position::fromFen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5");
    ASSERT_TRUE(start);
    Sheet sheet(true, *start);
    QLineEdit* field = sheet.dialog->fenField();
    // As narrow as the sheet's field gets beside its buttons in a small window.
    field->setFixedWidth(240);
    // Painting the field first brings its scroll position up to date. The text cursor must then
    // sit within 12 pixels of the left edge, which means that the beginning of the text is in
    // view.
    const auto startShown = [field] {
        field->grab();
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() <
               field->contentsRect().left() + 12;
    };
    // Guards the test itself: if the FEN fitted into 240 pixels, its start would be visible
    // whatever the dialog did.
    ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width());
    EXPECT_TRUE(startShown());
    // Puts a white pawn on a3. The FEN changes in its middle but its first rank does not, so the
    // field must still begin with r1bqk2r/.
    sheet.click("a3");
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("r1bqk2r/")));
    EXPECT_TRUE(startShown());
    // A pasted FEN the draft already shows.
    QGuiApplication::clipboard()->setText(field->text());
    // Moves the cursor to the end so that the field scrolls. The paste leaves the draft equal, a
    // case in which the model's setDraft sends no signal, yet the view must still return to the
    // start.
    field->setCursorPosition(field->text().size());
    sheet.dialog->pasteFenButton()->click();
    EXPECT_TRUE(startShown());
}

TEST(PositionBuilderSheet, ActionsNeedAValidDraft) {
    Sheet sheet;
    PositionBuilderDialog& dialog = *sheet.dialog;
    ASSERT_NE(dialog.searchButton(), nullptr);
    EXPECT_EQ(dialog.searchButton()->text(), QStringLiteral("Rechercher cette position"));
    EXPECT_EQ(dialog.validationTitle()->text(), QStringLiteral("VALIDATION"));
    EXPECT_EQ(dialog.validationLines(), QStringList{"Position valide — prête à appliquer."});

    // The clear button has no accessor and is found by its object name, which ends in its French
    // label.
    QPushButton* empty = dialog.findChild<QPushButton*>(QStringLiteral("corvane.positionBuilder.Vider"));
    ASSERT_NE(empty, nullptr);
    empty->click();
    EXPECT_EQ(dialog.validationTitle()->text(), QStringLiteral("À CORRIGER"));
    EXPECT_EQ(dialog.validationLines(), (QStringList{"• Il faut exactement 1 roi blanc (actuellement : 0)",
                                                     "• Il faut exactement 1 roi noir (actuellement : 0)"}));
    EXPECT_FALSE(dialog.copyImageButton()->isEnabled());
    EXPECT_FALSE(dialog.searchButton()->isEnabled());
    EXPECT_FALSE(dialog.applyButton()->isEnabled());
    // Buttons being disabled is not enough: the shortcut and direct calls to apply() and
    // copyImage() must also do nothing, with no callback, no toast and the dialog still open.
    QTest::keyClick(&dialog, Qt::Key_Return, Qt::ControlModifier);
    dialog.apply();
    dialog.copyImage();
    EXPECT_EQ(sheet.calls.applied, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(sheet.toasts.current());

    // The FEN is copied even when the draft is not valid.
    dialog.copyFenButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.model().draft().fen());
    ASSERT_TRUE(sheet.toasts.current());
    EXPECT_EQ(sheet.toasts.current()->message, QStringLiteral("FEN copié"));

    // Back to a valid position, so that the image copy and the shortcut can now succeed. Copying
    // the image keeps the dialog open, while applying closes it.
    dialog.findChild<QPushButton*>(QStringLiteral("corvane.positionBuilder.Position de départ"))->click();
    dialog.copyImageButton()->click();
    const QImage image = QGuiApplication::clipboard()->image();
    // The size is compared in device independent units, so the result does not depend on the
    // screen's scale factor.
    EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(824, 898));
    EXPECT_EQ(sheet.toasts.current()->message, QStringLiteral("Image copiée dans le presse-papier"));
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClick(&dialog, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sheet.calls.applied, 1);
    EXPECT_EQ(sheet.calls.lastFen, QString::fromStdString(chess::Position::standard().fen()));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(sheet.calls.closed, 1);
    EXPECT_EQ(sheet.calls.searched, 0);
}

// A right the position cannot have is left out alike of the field, the copy
// and the position "Analyser sur l'échiquier" hands on, and named in the list.
TEST(PositionBuilderSheet, RightsThePositionCannotHaveAreLeftOutAndNamed) {
    const QString valid = QStringLiteral("Position valide — prête à appliquer.");
    const QString whiteShort =
        QStringLiteral("• O-O (B) ignoré : il faut le roi blanc en e1 et la tour en h1");
    const QString whiteLong =
        QStringLiteral("• O-O-O (B) ignoré : il faut le roi blanc en e1 et la tour en a1");
    const QString blackShort =
        QStringLiteral("• O-O (N) ignoré : il faut le roi noir en e8 et la tour en h8");
    // Each case types loaded into the field, runs edit on the model, and then expects fen in three
    // places: the field, the clipboard and the applied position. lines is the complete validation
    // list in order, with the ignored items after the "valid" line.
    struct Case {
        const char* name;
        const char* loaded;
        std::function<void(PositionBuilderModel&)> edit;
        const char* fen;
        QStringList lines;
    };
    const auto none = [](PositionBuilderModel&) {};
    // A castling right needs both king and rook at home: with only the a1 rook left, KQ becomes Q,
    // and with the king on d1 both go. An en passant square needs an enemy pawn just beyond it:
    // with White to move, e6 needs a black pawn on e5. e3 is dropped when White is to move, since
    // the pawn on e4 is White's own. None of this makes the position invalid.
    const Case cases[] = {
        {"rights without king or rooks",
         "4k3/8/8/8/8/8/8/4K3 w KQ - 0 1",
         none,
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {valid, whiteShort, whiteLong}},
        {"king and both rooks home",
         "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         none,
         "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         {valid}},
        {"the h1 rook only missing",
         "4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1",
         none,
         "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
         {valid, whiteShort}},
        {"the king away from e1",
         "4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1",
         none,
         "4k3/8/8/8/8/8/8/R2K3R w - - 0 1",
         {valid, whiteShort, whiteLong}},
        {"black's a8 rook only",
         "r3k3/8/8/8/8/8/8/4K3 b kq - 0 1",
         none,
         "r3k3/8/8/8/8/8/8/4K3 b q - 0 1",
         {valid, blackShort}},
        {"O-O (B) ticked, then the h1 rook taken off",
         "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1",
         [](PositionBuilderModel& model) {
             // The right is ticked while the h1 rook still stands there and the rook is removed
             // afterwards. The model keeps the flag, so the dialog has to leave it out when it
             // writes the FEN and name it in the list.
             model.mutateDraft([](PositionDraft& draft) { draft.whiteOO = true; });
             model.place(std::nullopt, sq("h1"));
         },
         "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
         {valid, whiteShort}},
        {"en passant with no pawn that moved",
         "4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
         none,
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {valid, "• En passant en e6 ignoré : aucun pion noir n'a pu y passer au dernier coup"}},
        {"en passant behind a black pawn",
         "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1",
         none,
         "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1",
         {valid}},
        {"en passant behind a white pawn, Black to move",
         "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1",
         none,
         "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1",
         {valid}},
        {"en passant on the mover's side",
         "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1",
         none,
         "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1",
         {valid, "• En passant en e3 ignoré : aucun pion noir n'a pu y passer au dernier coup"}},
        {"marked by hand on an empty file",
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         [](PositionBuilderModel& model) {
             // Sets the mark directly in the draft, past the FEN reader, to show that marks made
             // by hand are filtered the same way as loaded ones.
             model.mutateDraft([](PositionDraft& draft) { draft.enPassantSquare = sq("d6"); });
         },
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {valid, "• En passant en d6 ignoré : aucun pion noir n'a pu y passer au dernier coup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new sheet because applying closes the dialog.
        Sheet sheet;
        PositionBuilderDialog& dialog = *sheet.dialog;
        dialog.fenField()->setText(QString::fromLatin1(c.loaded));
        QTest::keyClick(dialog.fenField(), Qt::Key_Return);
        // A right the position cannot have is not a reading error: the FEN must load, and the
        // right is only ignored.
        ASSERT_FALSE(dialog.fenInputInvalid());
        c.edit(dialog.model());
        EXPECT_EQ(dialog.fenField()->text(), c.fen);
        EXPECT_EQ(dialog.validationTitle()->text(), QStringLiteral("VALIDATION"));
        EXPECT_EQ(dialog.validationLines(), c.lines) << dialog.validationLines().join(" | ").toStdString();
        dialog.copyFenButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.fen) << "Copier FEN";
        ASSERT_TRUE(dialog.applyButton()->isEnabled());
        dialog.applyButton()->click();
        EXPECT_EQ(sheet.calls.lastFen, c.fen) << "Analyser sur l'échiquier";
    }
}

// A FEN the rules refuse says why, as the same board set up by hand would.
TEST(PositionBuilderSheet, ARefusedFenSaysWhy) {
    // Six cases break a rule about kings, back-rank pawns or check, and the last has an unreadable
    // side to move. The reasons start in lower case because they follow a colon in the error
    // label.
    const std::pair<const char*, const char*> cases[] = {
        {"4k3/8/8/8/8/8/8/2K1K3 w - - 0 1", "il faut exactement 1 roi blanc (actuellement : 2)"},
        {"4k3/8/8/8/8/8/8/4K2k w - - 0 1", "il faut exactement 1 roi noir (actuellement : 2)"},
        {"4k3/8/8/8/8/8/8/4K2P w - - 0 1", "un pion blanc sur h1 — illégal"},
        {"3pk3/8/8/8/8/8/8/4K3 w - - 0 1", "un pion noir sur d8 — illégal"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "le roi noir est en échec alors que les Blancs ont le trait"},
        {"4k3/8/8/8/8/8/8/4r1K1 b - - 0 1", "le roi blanc est en échec alors que les Noirs ont le trait"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1",
         "le trait de la position FEN est invalide (« w » ou « b » attendu)"},
    };
    Sheet sheet;
    PositionBuilderDialog& dialog = *sheet.dialog;
    // One sheet serves all cases: since a refused FEN loads nothing, the draft must still equal
    // this starting value after every one of them.
    const QString before = dialog.model().draft().fen();
    for (const auto& [fen, reason] : cases) {
        SCOPED_TRACE(fen);
        dialog.fenField()->setText(QString::fromLatin1(fen));
        QTest::keyClick(dialog.fenField(), Qt::Key_Return);
        EXPECT_TRUE(dialog.fenErrorLabel()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.fenErrorLabel()->text(), QStringLiteral("FEN invalide — rien chargé : ") + reason);
        EXPECT_EQ(dialog.model().draft().fen(), before) << "nothing loaded";
    }
}

TEST(PositionBuilderSheet, SearchCancelAndTheActionRow) {
    {
        // The inner block destroys this first sheet before the second one opens, so the two are
        // never active together.
        Sheet sheet(false);
        EXPECT_EQ(sheet.dialog->searchButton(), nullptr);
        // Four items without search and five with it: the search button is the only difference,
        // and leaving it out must not change the sheet's width.
        EXPECT_EQ(sheet.dialog->actionRow()->count(), 4);
        EXPECT_EQ(sheet.dialog->width(), PositionBuilderDialog::sheetWidth);
        // Cancelling reports the close once and applies nothing.
        QTest::keyClick(sheet.dialog.get(), Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_FALSE(sheet.dialog->isVisible());
        EXPECT_EQ(sheet.calls.closed, 1);
        EXPECT_EQ(sheet.calls.applied, 0);
    }
    Sheet sheet;
    EXPECT_EQ(sheet.dialog->actionRow()->count(), 5);
    // Searching closes the sheet like applying does, but goes through its own callback, so the
    // apply count stays at 0.
    sheet.dialog->searchButton()->click();
    EXPECT_EQ(sheet.calls.searched, 1);
    EXPECT_EQ(sheet.calls.applied, 0);
    EXPECT_EQ(sheet.calls.closed, 1);
    EXPECT_FALSE(sheet.dialog->isVisible());
}
