/*
 * Tests the appearance tab from its single controls up to the whole settings window. Clicks and
 * outside writes go through Settings, and the tab's marks, its preview and other open widgets must
 * follow them. Drawing is checked by grabbing widgets and reading pixels at computed places. Piece
 * pictures are loaded by a background executor and come back through the main thread poster, so
 * tests that need them have to let Qt's event loop run.
 */
#include "app/settings/AppearanceSettingsTab.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/settings/SettingsWindow.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace corvane {
namespace {

// Work posted back from the background lands on Qt's loop, as in the application.
class AppearanceTab : public ::testing::Test {
  protected:
    // QueuedConnection runs the function in a later turn of the loop on the application's thread,
    // even when it is posted from that same thread. Posted work therefore does nothing until
    // events are processed.
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
    }
    // The poster is shared by the whole process, so it must not stay installed for the tests that
    // follow.
    void TearDown() override { mainThreadPoster().reset(); }

    // scoped must come before settings, which then opens on the isolated store. The executor is
    // declared last and so is destroyed first.
    test::ScopedSettings scoped;
    Settings settings;
    SerialExecutor background{"test-thumbnails"};
};

// Lists the marked themes first and then the marked piece sets, so the usual result is one of
// each. Two marks in one group, or none, change the length and fail a comparison.
std::vector<QString> marked(const AppearanceSettingsTab& tab) {
    std::vector<QString> names;
    for (BoardThemeTile* tile : tab.themeTiles())
        if (tile->isSelected())
            names.push_back(BoardThemeInfo::rawValue(tile->theme()));
    for (PieceStyleTile* tile : tab.pieceTiles())
        if (tile->isSelected())
            names.push_back(PieceStyleInfo::rawValue(tile->style()));
    return names;
}

// Compares channel by channel, so a tolerance of 8 allows a difference of 8 in red, green and blue
// at the same time. Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(AppearanceTab, FreshInstallShowsTheDefaultsAndWritesNothing) {
    AppearanceSettingsTab tab(settings, &background);
    tab.show();
    EXPECT_EQ(tab.schemePicker()->selected(), 2) << "Sombre";
    EXPECT_EQ(tab.schemePicker()->segment(2)->text(), "Sombre");
    EXPECT_EQ(tab.notationPicker()->selected(), 0);
    EXPECT_EQ(tab.notationPicker()->segment(0)->text(), "Française (R/D/T/F/C)");
    EXPECT_TRUE(tab.inspectorToggle()->isChecked());
    EXPECT_TRUE(tab.tooltipsToggle()->isChecked());
    EXPECT_TRUE(tab.ghostToggle()->isChecked());
    EXPECT_FALSE(tab.arrowPlaysLineToggle()->isChecked());
    EXPECT_EQ(marked(tab), (std::vector<QString>{"brown", "miravel"}));
    // The size is asserted before tiles are taken by index. The list holds every theme, with the
    // default one first.
    ASSERT_EQ(tab.themeTiles().size(), 9u);
    EXPECT_EQ(tab.themeTiles()[0]->accessibleName(), "Bois (classique)");
    // The shipped sets, in their order.
    ASSERT_EQ(tab.pieceTiles().size(), 2u);
    EXPECT_EQ(tab.pieceTiles()[0]->accessibleName(), "Chessnut");
    EXPECT_EQ(tab.pieceTiles()[1]->accessibleName(), "Miravel");
    for (const char* key : {"tessalt.appearance", "tessalt.notation.style", "tessalt.board.theme",
                            "boardPieceStyle", "ui.tooltipsEnabled", "fenetrePartie.panneauParDefaut",
                            "ghost.projectOnBoard", "ghost.arrowPlaysLine"})
        EXPECT_FALSE(settings.contains(key)) << key;
}

TEST_F(AppearanceTab, UnknownValuesMarkNothingAndFallBackToTheDefaults) {
    settings.setValue("tessalt.board.theme", "mauve");
    settings.setValue("tessalt.appearance", "sepia");
    settings.setValue("tessalt.notation.style", "latin");
    // The stored name is "miravel", so the capital letter alone makes this value unknown: matching
    // is exact.
    settings.setValue("boardPieceStyle", "Miravel");
    AppearanceSettingsTab tab(settings, &background);
    // -1 means that no segment is chosen. The pickers and tiles show nothing as selected, while
    // the drawing still needs a theme and a piece set and takes the defaults.
    EXPECT_EQ(tab.schemePicker()->selected(), -1);
    EXPECT_EQ(tab.notationPicker()->selected(), -1);
    EXPECT_TRUE(marked(tab).empty());
    for (PieceStyleTile* tile : tab.pieceTiles())
        EXPECT_EQ(tile->squareColor(), BoardThemeInfo::lightSquareColor(BoardTheme::brown));
    EXPECT_EQ(tab.preview()->theme(), BoardTheme::brown);
    EXPECT_EQ(tab.preview()->pieceStyle(), PieceStyle::miravel);
    EXPECT_EQ(settings.value("tessalt.board.theme"), "mauve") << "never rewritten";
    EXPECT_EQ(settings.value("tessalt.appearance"), "sepia");
}

TEST_F(AppearanceTab, EachControlWritesItsKeyAndEveryMarkFollows) {
    AppearanceSettingsTab tab(settings, &background);
    tab.show();
    // The segments stand for system, light and dark in that order. Dark is the default, so each of
    // these clicks is a real change.
    tab.schemePicker()->segment(1)->click();
    EXPECT_EQ(settings.value("tessalt.appearance"), "light");
    tab.schemePicker()->segment(0)->click();
    EXPECT_EQ(settings.value("tessalt.appearance"), "system");
    tab.notationPicker()->segment(1)->click();
    EXPECT_EQ(settings.value("tessalt.notation.style"), "english");
    const std::pair<QCheckBox*, const char*> toggles[] = {
        {tab.inspectorToggle(), "fenetrePartie.panneauParDefaut"},
        {tab.tooltipsToggle(), "ui.tooltipsEnabled"},
        {tab.ghostToggle(), "ghost.projectOnBoard"},
        {tab.arrowPlaysLineToggle(), "ghost.arrowPlaysLine"}};
    // The expected value comes from the state before the click, so the loop does not depend on
    // which toggles start on.
    for (auto [toggle, key] : toggles) {
        const bool before = toggle->isChecked();
        toggle->click();
        EXPECT_EQ(settings.value(key), !before) << key;
    }
    EXPECT_TRUE(tab.arrowPlaysLineToggle()->isEnabled()) << "whatever the ghost toggle says";

    // The sixth tile; the value it writes is checked below, so a change in the order of themes
    // shows up here.
    BoardThemeTile* walnut = tab.themeTiles()[5];
    QTest::mouseClick(walnut, Qt::LeftButton);
    EXPECT_EQ(settings.value("tessalt.board.theme"), "walnut");
    EXPECT_EQ(marked(tab), (std::vector<QString>{"walnut", "miravel"}));
    // The piece tiles take the light square of the chosen theme as their background, so one click
    // on a theme has to reach them and the preview as well as the marks.
    EXPECT_EQ(tab.pieceTiles()[0]->squareColor(), BoardThemeInfo::lightSquareColor(BoardTheme::walnut));
    EXPECT_EQ(tab.preview()->theme(), BoardTheme::walnut);

    QTest::mouseClick(tab.pieceTiles()[0], Qt::LeftButton);
    EXPECT_EQ(settings.value("boardPieceStyle"), "chessnut");
    EXPECT_EQ(marked(tab), (std::vector<QString>{"walnut", "chessnut"}));
    EXPECT_EQ(tab.preview()->pieceStyle(), PieceStyle::chessnut);
    // Tapping the chosen tile again writes the same value.
    QTest::mouseClick(tab.pieceTiles()[0], Qt::LeftButton);
    EXPECT_EQ(settings.value("boardPieceStyle"), "chessnut");

    // Writes from elsewhere show at once, and everything is kept.
    settings.setValue("tessalt.board.theme", "blue");
    EXPECT_EQ(marked(tab), (std::vector<QString>{"blue", "chessnut"}));
    // A second Settings object reads the same values, which shows that they went to the store and
    // not just into the first object.
    Settings again;
    for (const char* key : {"tessalt.appearance", "tessalt.notation.style", "boardPieceStyle",
                            "tessalt.board.theme", "ghost.arrowPlaysLine", "ui.tooltipsEnabled"})
        EXPECT_EQ(again.value(key), settings.value(key)) << key;
}

TEST_F(AppearanceTab, ThemeSwatchesDrawTheirSquaresBorderAndMark) {
    test::TempDir textures;
    // The empty folder makes the result independent of installed pictures. The override is not
    // tied to any object, so it is replaced at the end; later tests would otherwise look in this
    // temporary folder.
    BoardThemeInfo::setTextureFolderForTesting(textures.path());
    const QColor light = BoardThemeInfo::lightSquareColor(BoardTheme::green);
    const QColor dark = BoardThemeInfo::darkSquareColor(BoardTheme::green);
    // The swatch is 80 points from x = left: squares of 20 with dim 4.
    const int left = (BoardThemeTile::width - BoardThemeTile::swatch) / 2;
    BoardThemeTile four(BoardTheme::green, false, 4);
    const QImage image = four.grab().toImage();
    // The points are centres of squares, and a square is light when column plus row is even.
    // Offset (30, 10) is column 1, row 0, so dark; (70, 70) is column 3, row 3, so light.
    EXPECT_EQ(image.pixelColor(left + 10, 10), light) << "top left light";
    EXPECT_EQ(image.pixelColor(left + 30, 10), dark);
    EXPECT_EQ(image.pixelColor(left + 10, 30), dark);
    EXPECT_EQ(image.pixelColor(left + 70, 70), light);

    // With dim 0 there are no squares to draw, so the middle of the swatch has neither square
    // colour.
    BoardThemeTile none(BoardTheme::green, false, 0);
    const QImage empty = none.grab().toImage();
    EXPECT_NE(empty.pixelColor(left + 40, 40), light);
    EXPECT_NE(empty.pixelColor(left + 40, 40), dark);

    // A textured theme without its picture draws its squares.
    BoardThemeTile walnut(BoardTheme::walnut, false, 4);
    EXPECT_TRUE(near(walnut.grab().toImage().pixelColor(left + 10, 10),
                     BoardThemeInfo::lightSquareColor(BoardTheme::walnut), 20));

    // Selected: the accent border and the check mark.
    BoardThemeTile selected(BoardTheme::green, true, 4);
    const QImage marked = selected.grab().toImage();
    const QColor accent = Palette::accent.resolve(&selected);
    // One pixel in from the left edge, halfway down, where the border runs. The same point of the
    // unselected tile must be clearly different, hence the wider tolerance of 30 in the negative
    // check.
    EXPECT_TRUE(near(marked.pixelColor(left + 1, 40), accent, 8));
    EXPECT_FALSE(near(image.pixelColor(left + 1, 40), accent, 30));
    bool check = false;
    // Searches the top right corner of the swatch, columns 62 to 77 of 80 and rows 2 to 15. The
    // outermost two pixels are left out, and one accent pixel is enough, so the exact shape of the
    // mark is free.
    for (int x = left + 62; x < left + 78; ++x)
        for (int y = 2; y < 16; ++y)
            check = check || near(marked.pixelColor(x, y), accent, 8);
    EXPECT_TRUE(check);
    BoardThemeInfo::setTextureFolderForTesting({});
}

TEST_F(AppearanceTab, ThePreviewCutsTheTexturesCornerAndPlacesItsPieces) {
    test::TempDir textures;
    BoardThemeInfo::setTextureFolderForTesting(textures.path());
    // The same theme is asked for again once its picture exists and must then be found, so a miss
    // must not be remembered.
    EXPECT_FALSE(previewTexture(BoardTheme::oak)) << "missing picture";
    EXPECT_FALSE(previewTexture(BoardTheme::brown));
    // Only the top left 400 by 200 pixels get a gradient that encodes their position; the rest is
    // blue. On a board of 8 by 8 squares that is 4 columns by 2 rows of 100 pixels. Squeezing the
    // whole picture into that size would put the blue of (400, 400) at (200, 100) and fail.
    QImage board(800, 800, QImage::Format_RGB32);
    board.fill(Qt::blue);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 200; ++y)
            board.setPixelColor(x, y, QColor(x % 256, y, 7));
    // JPEG loses detail even at quality 100, so the colours below are compared with a tolerance.
    // The points keep away from x = 256, where red jumps from 255 back to 0.
    ASSERT_TRUE(board.save(textures.filePath("board-oak.jpg"), "JPG", 100));
    const auto corner = previewTexture(BoardTheme::oak);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->size(), QSize(400, 200));
    EXPECT_TRUE(near(corner->pixelColor(200, 100), QColor(200, 100, 7), 12));
    // Red wraps at 256, so column 380 was painted with 380 - 256 = 124.
    EXPECT_TRUE(near(corner->pixelColor(380, 20), QColor(380 % 256, 20, 7), 12));
    BoardThemeInfo::setTextureFolderForTesting({});

    using chess::Color;
    using chess::PieceKind;
    CombinedPreview preview(BoardTheme::brown, PieceStyle::miravel, 34,
                            {{PieceKind::rook, Color::white},
                             {PieceKind::queen, Color::white},
                             {PieceKind::knight, Color::white},
                             {PieceKind::bishop, Color::white}},
                            {{PieceKind::pawn, Color::black},
                             {PieceKind::pawn, Color::black},
                             {PieceKind::pawn, Color::black},
                             {PieceKind::pawn, Color::black}});
    // Four squares of 34 make 136 across, and two rows make 68 down.
    EXPECT_EQ(preview.size(), QSize(136, 68));
    const QImage drawn = preview.grab().toImage();
    const QColor light = BoardThemeInfo::lightSquareColor(BoardTheme::brown);
    const QColor dark = BoardThemeInfo::darkSquareColor(BoardTheme::brown);
    // For row 1 and column 2 the points are (70, 51) near the left edge and (85, 54) on the piece;
    // 1 + 2 is odd, so the square is dark. The second point must differ from the bare square,
    // which shows that a piece was drawn over it.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            // The left edge of each square is outside its piece's inset.
            EXPECT_EQ(drawn.pixelColor(c * 34 + 2, r * 34 + 17), (r + c) % 2 == 0 ? light : dark) << r << c;
            EXPECT_NE(drawn.pixelColor(c * 34 + 17, r * 34 + 20), (r + c) % 2 == 0 ? light : dark)
                << "a piece on " << r << c;
        }
}

TEST_F(AppearanceTab, PieceTilesAreTheInstalledSetsLoadedOffTheUIThreadThenFromTheCache) {
    test::TempDir pieces;
    const QString source = QStringLiteral(CORVANE_SOURCE_DIR "/resources/Pieces/miravel/");
    // Builds three sets from the same three pictures, but leaves the white pawn out of leipzig. A
    // set lacking one of these pictures must not be offered.
    for (const char* set : {"miravel", "staunty", "leipzig"}) {
        QDir(pieces.path()).mkpath(set);
        for (const char* file : {"wK", "wN", "wP"})
            if (QLatin1String(set) != QLatin1String("leipzig") || QLatin1String(file) != QLatin1String("wP"))
                QFile::copy(source + file + ".svg", pieces.filePath(QString("%1/%2.svg").arg(set, file)));
    }
    PieceStyleInfo::setPiecesFolderForTesting(pieces.path());

    // Hold the executor: the tile must not read its pictures on the UI thread.
    std::promise<void> release;
    // The executor runs one task at a time, so loads posted later wait behind this one. If an
    // assertion leaves the test early, destroying the promise also makes the future ready and
    // frees the worker.
    background.post([gate = release.get_future().share()] { gate.wait(); });
    {
        AppearanceSettingsTab tab(settings, &background);
        ASSERT_EQ(tab.pieceTiles().size(), 2u) << "leipzig has no white pawn";
        PieceStyleTile* staunty = tab.pieceTiles()[0];
        EXPECT_EQ(staunty->style(), PieceStyle::staunty);
        tab.show();
        // Gives finished loads a chance to be delivered. As the gate is still closed, pictures
        // found after this can only have been read on the UI thread.
        QApplication::processEvents();
        EXPECT_FALSE(staunty->hasPictures());
        EXPECT_FALSE(PieceStyleInfo::cachedPreview("staunty", "wK"));
        // Opens the gate. The pictures are then loaded in the background and handed over through
        // the event loop, so they are waited for.
        release.set_value();
        EXPECT_TRUE(test::waitUntil([&] { return staunty->hasPictures(); }));
        EXPECT_TRUE(PieceStyleInfo::cachedPreview("staunty", "wK"));
        EXPECT_TRUE(PieceStyleInfo::cachedPreview("staunty", "wN"));
    }
    // A second showing has them at once.
    PieceStyleTile again(PieceStyle::staunty, Qt::white, false, &background);
    // Checked straight after construction, with no events processed in between, so the pictures
    // can only come from the cache.
    EXPECT_TRUE(again.hasPictures());
    PieceStyleInfo::setPiecesFolderForTesting({});
}

TEST_F(AppearanceTab, ChoicesApplyLiveToOpenWindowsAndTooltips) {
    ShortcutsStore shortcuts;
    SettingsWindowController controller(
        {.settings = &settings, .background = &background, .shortcuts = &shortcuts});
    // Chooses the page before the window is shown, so that the tab under test is the current one
    // and is laid out for grabbing.
    settings.setValue("settingsActiveTab", "appearance");
    controller.show();
    auto* tab = controller.view()->findChild<AppearanceSettingsTab*>();
    ASSERT_TRUE(tab);
    EXPECT_EQ(controller.view()->tabs()->currentWidget(), tab);
    WindowAppearance* appearance = WindowAppearance::of(controller.window());
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark);

    // This list and the button stand for widgets of other windows. They are linked to the settings
    // alone, so the changes checked below cannot come from the tab directly.
    QWidget moveList;
    followStoredNotationStyle(&moveList, settings);
    AppTooltips tooltips(settings);
    QWidget button;
    tooltips.give(&button, QStringLiteral("Analyser"));
    EXPECT_EQ(button.toolTip(), "Analyser");

    // The page the switch is made on turns with the other windows, both ways.
    auto* page = tab->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(page);
    // Average lightness from 0 to 255 over every fourth pixel both ways. The divisor rounds up as
    // the loops do: a height of 10 gives rows 0, 4 and 8, and (10 + 3) / 4 is 3.
    const auto pageLightness = [&] {
        const QImage image = page->grab().toImage();
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                sum += image.pixelColor(x, y).lightness();
        return double(sum) / ((image.height() + 3) / 4 * ((image.width() + 3) / 4));
    };
    // The limits of 100 and 180 lie far apart, so text and controls on the page can shift the
    // average without blurring dark and light.
    EXPECT_LT(pageLightness(), 100);
    tab->schemePicker()->segment(1)->click();
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::light);
    EXPECT_GT(pageLightness(), 180);
    tab->schemePicker()->segment(2)->click();
    EXPECT_LT(pageLightness(), 100);
    tab->schemePicker()->segment(1)->click();
    tab->notationPicker()->segment(1)->click();
    EXPECT_EQ(notationStyle(&moveList), NotationStyle::Style::english);
    tab->tooltipsToggle()->click();
    // The button was given its text while tooltips were on. Switching them off has to empty it at
    // once, not only for widgets set up later.
    EXPECT_TRUE(button.toolTip().isEmpty());
}

// The tab as the user sees it, in both schemes, to be looked at in build/screenshots/.
TEST_F(AppearanceTab, Screenshots) {
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    settings.setValue("settingsActiveTab", "appearance");
    ShortcutsStore shortcuts;
    SettingsWindowController controller(
        {.settings = &settings, .background = &background, .shortcuts = &shortcuts});
    controller.show();
    auto* tab = controller.view()->findChild<AppearanceSettingsTab*>();
    ASSERT_TRUE(tab);
    for (const char* scheme : {"light", "dark"}) {
        // Writes the key directly instead of clicking, and the open window follows it.
        settings.setValue("tessalt.appearance", scheme);
        // Pictures arrive from the background, so a grab made too early would show empty piece
        // tiles.
        ASSERT_TRUE(test::waitUntil([&] {
            for (PieceStyleTile* tile : tab->pieceTiles())
                if (!tile->hasPictures())
                    return false;
            return true;
        }));
        const QImage whole = controller.window()->grab().toImage();
        EXPECT_TRUE(
            whole.save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/appearance-%1.png").arg(scheme)));
        // The whole page, past the window's fold.
        auto* page = tab->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(page);
        // Grabs the widget inside the scroll area, which has the full height of the page, whereas
        // grabbing the area itself gives only the part in view.
        EXPECT_TRUE(page->widget()->grab().toImage().save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/appearance-page-%1.png").arg(scheme)));
    }
}

} // namespace
} // namespace corvane
