/*
 * Drives the sidebar of the games browser through the callbacks it exposes, and through real mouse
 * and drag events, then checks the library, the tags and the message shown. Each test starts with
 * a 1280 by 800 browser opened by the fixture, and adds local games to the library or hands online
 * ones to the view model. Online games are not in the library until a drop imports them, so the
 * tests look them up again by source key. Dialog tests open a sheet, edit it, close it, and wait
 * for its pointer to clear before they open the next. Some tests also save pictures of the window
 * or sheet to the screenshots folder.
 */
#include "GamesBrowserWindow.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/browser/frame/TagColorSwatch.h"
#include "app/browser/sheets/SmartFolderEditorDialog.h"
#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/browser/sheets/TagEditorSheet.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "core/gamelibrary/LibraryGameDragPayload.h"
#include "core/session/TrainingController.h"
#include "support/PGNFixtures.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace corvane {
namespace {

// A reference, bound without reading the string, so it does not depend on when that global is
// built.
const QString& shots = test::screenshots;

// Its opening as given: a game classified already is not classified again when added.
LibraryGame openingGame(const QString& white, const QString& ecoName, const QString& moves) {
    // The white player's name also ends the address, so games made with different names get
    // different addresses.
    LibraryGame game = test::browserGame(white, white);
    game.ecoName = ecoName;
    game.openingClassVersion = LibraryGame::currentOpeningClassVersion;
    game.pgn = test::pgnGame(white, QStringLiteral("Noir"), QStringLiteral("?"), {}, moves);
    return game;
}

// The id goes into both the address and the black player's name, so two ids give two distinct
// source keys: "on1" becomes lichess.org/on1, played by "Rival on1".
OnlineGame onlineGame(const QString& id) {
    OnlineGame game;
    game.id = id;
    game.platform = OnlinePlatform::lichess;
    game.white = QStringLiteral("kestrel42");
    game.black = QStringLiteral("Rival ") + id;
    game.result = QStringLiteral("1-0");
    game.endDate = QDateTime(QDate(2024, 2, 3), QTime(12, 0), QTimeZone::utc());
    game.url = QUrl(QStringLiteral("https://lichess.org/") + id);
    game.pgn = test::pgnGame(game.white, game.black, QStringLiteral("?"), {}, QStringLiteral("1. d4 d5 *"));
    return game;
}

// Adds the sidebar and short helpers to the browser fixture. The helpers read the library and the
// toast at the moment of the call, so each expectation sees the current state.
class GamesSidebarActionsTest : public test::GamesBrowserWindowTest {
  protected:
    void SetUp() override {
        GamesBrowserWindowTest::SetUp();
        // The base SetUp has to run first, since the navigator that opens the window is made
        // there.
        openBrowser(QSize(1280, 800));
        sidebar = games->sidebar();
        ASSERT_TRUE(sidebar);
    }
    GameLibrary& library() { return state.gameLibrary(); }
    // Adds games with one opening name and two move texts: odd indexes end with 4. Nxd4, even ones
    // stop at 3... cxd4. Whites are "Joueur 0", "Joueur 1" and so on, which the search test relies
    // on.
    QList<QUuid> addLibraryGames(int count) {
        QList<LibraryGame> made;
        for (int i = 0; i < count; ++i)
            made << openingGame(
                QStringLiteral("Joueur %1").arg(i), QStringLiteral("Sicilian Defense"),
                QStringLiteral("1. e4 c5 2. Nf3 d6 3. d4 cxd4 %1 *").arg(i % 2 ? "4. Nxd4" : ""));
        QList<QUuid> ids;
        // The ids are read from what the library returns, not from the games handed to it.
        for (const LibraryGame& game : library().addGames(made))
            ids << game.id();
        return ids;
    }
    // Gives the view model these games as its online list, all under the account kestrel42.
    void setOnline(const QList<OnlineGame>& online) {
        QList<OnlineGameEntry> entries;
        for (const OnlineGame& game : online)
            entries.push_back({game, QStringLiteral("kestrel42")});
        games->vm().setOnlineGames(entries);
    }
    // Empty when no toast is shown, so comparing with an empty string checks that nothing was
    // said.
    QString toast() const { return toasts.current() ? toasts.current()->message : QString(); }
    // The id must be in the library, as the result of the lookup is dereferenced unchecked. No
    // value means the game is at the root.
    std::optional<QUuid> folderOf(const QUuid& id) { return library().game(id)->folderID; }
    // Finds the imported copy of an online game by the key made from its address and moves. No
    // value means it has not been imported, so callers assert on it before they dereference.
    std::optional<QUuid> libraryIDOf(const OnlineGame& game) {
        return library().gameIDForSourceKey(LibraryGame::sourceKey(game.url, game.pgn));
    }

    BrowserSidebarView* sidebar = nullptr;
};

TEST_F(GamesSidebarActionsTest, DropsOnFoldersAndTheRootImportOnlineGamesAndSaySo) {
    const GameFolder tactics = library().createFolder(QStringLiteral("Tactique"));
    const GameFolder gone = library().createFolder(QStringLiteral("Supprimé"));
    const QList<QUuid> local = addLibraryGames(3);
    const OnlineGame first = onlineGame(QStringLiteral("on1")), second = onlineGame(QStringLiteral("on2"));
    setOnline({first, second});
    const BrowserSidebarInputs& in = sidebar->inputs();
    ASSERT_TRUE(in.onDropGames);

    // Library games only: moved, nothing said; an id the library does not hold is passed over.
    in.onDropGames({{local[0], local[1], QUuid::createUuid()}, {}}, tactics.id());
    EXPECT_EQ(folderOf(local[0]), tactics.id());
    EXPECT_EQ(folderOf(local[1]), tactics.id());
    EXPECT_EQ(toast(), QString());
    // Reads the inputs afresh on each call. The -1 for a folder the sidebar does not list keeps it
    // apart from a folder with a count of 0.
    const auto countIn = [&](const QUuid& id) {
        for (const auto& item : sidebar->inputs().folders)
            if (item.id == id)
                return item.count;
        return qint64(-1);
    };
    EXPECT_EQ(countIn(tactics.id()), 2) << "the sidebar counts the move at once";
    // Three games were added and two moved into the folder, which leaves one at the root.
    EXPECT_EQ(sidebar->inputs().rootCount, 1);

    // One local game and one known online game make 2 filed, 1 of them imported. The id "inconnue"
    // matches no online game and counts in neither number.
    sidebar->inputs().onDropGames({{local[2]}, {first.id, QStringLiteral("inconnue")}}, tactics.id());
    EXPECT_EQ(toast(), QStringLiteral("2 parties rangées dans Tactique (1 importée)"));
    ASSERT_TRUE(libraryIDOf(first));
    EXPECT_EQ(folderOf(*libraryIDOf(first)), tactics.id());
    EXPECT_EQ(folderOf(local[2]), tactics.id());

    // No folder id stands for the root. A single game also checks the singular wording.
    sidebar->inputs().onDropGames({{}, {second.id}}, std::nullopt);
    EXPECT_EQ(toast(), QStringLiteral("1 partie rangée dans la racine (1 importée)"));
    ASSERT_TRUE(libraryIDOf(second));
    EXPECT_FALSE(folderOf(*libraryIDOf(second)));

    // A folder deleted during the drag: everything lands at the root, and the message says so.
    library().deleteFolder(gone.id());
    // Taken out of the library again so that the next drop has to import it; otherwise the message
    // could not count one import.
    library().removeGames({*libraryIDOf(second)});
    // The first local game is still in the Tactique folder from the earlier drop, so finding it
    // without a folder afterwards proves that it was moved, not just left alone.
    sidebar->inputs().onDropGames({{local[0]}, {second.id}}, gone.id());
    EXPECT_EQ(toast(), QStringLiteral("2 parties rangées dans la racine (1 importée)"));
    EXPECT_FALSE(folderOf(local[0]));
    EXPECT_FALSE(folderOf(*libraryIDOf(second)));
}

TEST_F(GamesSidebarActionsTest, DropsOnATagTagEveryGameImportingOnlineOnesAtTheRoot) {
    // The tag is created in the fixture's own store, the same one that the application state was
    // given.
    const Tag openings = tags.createTag(QStringLiteral("Ouvertures"), TagColor::blue);
    const GameFolder folder = library().createFolder(QStringLiteral("Tactique"));
    const QList<QUuid> local = addLibraryGames(3);
    const OnlineGame first = onlineGame(QStringLiteral("on1")), second = onlineGame(QStringLiteral("on2"));
    setOnline({first, second});
    ASSERT_TRUE(sidebar->inputs().onDropGamesToTag);

    // One of the three games carries the tag beforehand. It is still counted in the message, which
    // says 3, while the random id below adds nothing.
    library().addTag(openings.id, local[0]);
    sidebar->inputs().onDropGamesToTag({{local[0], local[1], local[2], QUuid::createUuid()}, {}},
                                       openings.id);
    EXPECT_EQ(toast(), QStringLiteral("Tag « Ouvertures » ajouté à 3 parties"));
    for (const QUuid& id : local)
        EXPECT_TRUE(library().game(id)->tagIDs.contains(openings.id));

    // All of this drop is already tagged, and the message still reports the one game dropped.
    sidebar->inputs().onDropGamesToTag({{local[0]}, {}}, openings.id);
    EXPECT_EQ(toast(), QStringLiteral("Tag « Ouvertures » ajouté à 1 partie"));

    // An empty drop on a folder comes first; the online games tagged next must still be imported
    // at the root and not into that folder.
    sidebar->inputs().onDropGames({{}, {}}, folder.id());
    sidebar->inputs().onDropGamesToTag({{}, {first.id, second.id}}, openings.id);
    EXPECT_EQ(toast(),
              QStringLiteral("Tag « Ouvertures » ajouté à 2 parties (2 importées dans Mes parties)"));
    // Both copies are looked up by source key, since importing gives them library ids that the
    // test does not know in advance.
    for (const OnlineGame& game : {first, second}) {
        ASSERT_TRUE(libraryIDOf(game));
        EXPECT_TRUE(library().game(*libraryIDOf(game))->tagIDs.contains(openings.id));
        EXPECT_FALSE(folderOf(*libraryIDOf(game))) << "imported at the root";
    }

    // The id belongs to no tag. The message is still shown for the one game, with nothing between
    // the quotation marks.
    sidebar->inputs().onDropGamesToTag({{local[1]}, {}}, QUuid::createUuid());
    EXPECT_EQ(toast(), QStringLiteral("Tag «  » ajouté à 1 partie")) << "a tag gone meanwhile has no name";
}

TEST_F(GamesSidebarActionsTest, TrainingOnTheDisplayedGamesIsOfferedOnlyOnTheFilteredCurrentPlace) {
    const GameFolder folder = library().createFolder(QStringLiteral("Siciliennes"));
    const GameFolder other = library().createFolder(QStringLiteral("Autres"));
    const QList<QUuid> local = addLibraryGames(4);
    // All four games go into one folder, so the counts in the titles below depend on the search
    // alone.
    library().moveGames(local, folder.id());
    // Empty criteria let every game through: the saved view shows the same four games as the
    // folder.
    const SmartFolder view = library().createSmartFolder(QStringLiteral("Tout"), {});
    const BrowserSidebarInputs& in = sidebar->inputs();
    ASSERT_TRUE(in.trainDisplayedTitle && in.onTrainDisplayed && in.onTrainFolder && in.onTrainSmartFolder);
    EXPECT_FALSE(in.onCreateSmartFolder) << "saved views are made from the toolbar";
    // Asks the current inputs for the menu title of a place. An empty answer means that the entry
    // is not offered there.
    const auto title = [&](const BrowserPlace& place) {
        return sidebar->inputs().trainDisplayedTitle(place);
    };

    games->setPlace(BrowserPlace::folder(folder.id()));
    EXPECT_FALSE(title(BrowserPlace::folder(folder.id()))) << "no filter, no entry";
    // The games are "Joueur 0" to "Joueur 3", so this search leaves exactly one, the number in the
    // title.
    games->vm().setSearchText(QStringLiteral("Joueur 1"));
    EXPECT_EQ(title(BrowserPlace::folder(folder.id())),
              QStringLiteral("S'entraîner sur les parties affichées (1)"));
    EXPECT_FALSE(title(BrowserPlace::folder(other.id()))) << "only the selected folder";
    EXPECT_FALSE(title(BrowserPlace::all())) << "only a folder or a saved view";
    // All four names contain this text. The search narrows nothing, yet it still counts as a
    // filter and the entry is offered with 4. It is set before the place changes and is expected
    // to hold there.
    games->vm().setSearchText(QStringLiteral("Joueur"));
    games->setPlace(BrowserPlace::smartFolder(view.id));
    EXPECT_EQ(title(BrowserPlace::smartFolder(view.id)),
              QStringLiteral("S'entraîner sur les parties affichées (4)"));
    games->setPlace(BrowserPlace::all());
    EXPECT_FALSE(title(BrowserPlace::all()));

    // The folder's displayed rows, drilled under its name.
    games->setPlace(BrowserPlace::folder(folder.id()));
    // The first call names a folder that is not on screen and must do nothing; the second names
    // the one shown. The session count of 1 below would expose a drill started by the first.
    sidebar->inputs().onTrainDisplayed(BrowserPlace::folder(other.id()));
    sidebar->inputs().onTrainDisplayed(BrowserPlace::folder(folder.id()));
    // The training session is not there as soon as the call returns, so the test waits for a
    // focused session that has a training controller.
    ASSERT_TRUE(test::waitUntil([&] {
        const GameSession* session = state.sessionsStore().focusedSession();
        return session && session->training();
    }));
    EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Ouverture · Siciliennes");
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u)
        << "another folder than the shown one drills nothing";
    // Ends the drill before the fixture takes the window and its services down.
    state.closeAllSessions();
}

TEST_F(GamesSidebarActionsTest, TheSavedViewEditorRenamesThenUpdatesAndKeepsThePlace) {
    // Two tags, one with a colour and one without, for the editor to list; the second is checked
    // by its position.
    tags.createTag(QStringLiteral("Tactique"), TagColor::orange);
    tags.createTag(QStringLiteral("À revoir"), std::nullopt);
    // Three games give two opening choices. The first two names differ in case, in a move suffix
    // and in trailing dots, and are merged as "Sicilian Defense: Najdorf" with a count of 2; the
    // French Defense is the other.
    library().addGames({openingGame("A", "Sicilian Defense: Najdorf 6. Be3", "1. e4 c5 *"),
                        openingGame("B", "sicilian defense: najdorf...", "1. e4 c5 2. Nf3 *"),
                        openingGame("C", "French Defense", "1. e4 e6 *")});
    SmartFolderCriteria blitz;
    blitz.timeClasses = {QStringLiteral("blitz")};
    const SmartFolder view = library().createSmartFolder(QStringLiteral("Mes blitz"), blitz);
    games->setPlace(BrowserPlace::smartFolder(view.id));
    ASSERT_TRUE(sidebar->inputs().onEditSmartFolder);

    sidebar->inputs().onEditSmartFolder(view.id);
    SmartFolderEditorDialog* sheet = games->smartFolderEditor();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A reference into the sheet, valid only while that sheet exists. After it closes, the code
    // reads the editor again through the new sheet.
    const SmartFolderEditor& editor = sheet->editor();
    EXPECT_EQ(editor.title, QStringLiteral("Modifier les critères de la vue"));
    ASSERT_EQ(editor.availableTags.size(), 2);
    EXPECT_EQ(editor.availableTags[1].name, QStringLiteral("À revoir"));
    ASSERT_EQ(editor.availableOpenings.size(), 2);
    EXPECT_EQ(editor.availableOpenings[0],
              (SmartFolderEditor::OpeningOption{"", "Sicilian Defense: Najdorf", 2}));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Mes blitz"));
    EXPECT_EQ(editor.criteria.timeClasses, blitz.timeClasses);
    // The saved view has only a time class, so the tag and opening rows are added by hand before
    // the picture and before the opening picker can be used.
    sheet->addCriterion(SmartFolderEditor::Kind::tags);
    sheet->addCriterion(SmartFolderEditor::Kind::openings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // The new row is waited for separately: the sheet being on screen does not mean that the row
    // is laid out yet.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->row(SmartFolderEditor::Kind::openings)->isVisible(); }));
    EXPECT_TRUE(sheet->grab().save(shots + "/games-browser-saved-view-editor.png"));
    sheet->openingPicker()->pickerButton()->click();
    // The popover is tested for null first, because it may not exist until the click has been
    // handled.
    ASSERT_TRUE(test::waitUntil(
        [&] { return sheet->openingPicker()->popover() && sheet->openingPicker()->popover()->isVisible(); }));
    OpeningPickerPopover* picker = sheet->openingPicker()->popover();
    EXPECT_EQ(picker->rows().size(), 2);
    EXPECT_TRUE(picker->grab().save(shots + "/games-browser-saved-view-openings.png"));
    // Closed before the sheet's own cancel button is used.
    picker->close();

    sheet->cancelButton()->click();
    // The id being edited is cleared at once, while the sheet itself disappears a little later and
    // has to be waited for. The same two steps follow saving.
    EXPECT_FALSE(games->editingSmartFolderID());
    ASSERT_TRUE(test::waitUntil([&] { return !games->smartFolderEditor(); }));
    EXPECT_EQ(library().smartFolderWithID(view.id)->name, QStringLiteral("Mes blitz"));

    // The second opening goes straight through the browser view instead of the sidebar's callback.
    games->editSavedView(view.id);
    // The earlier sheet is gone, so the pointer has to be fetched again.
    sheet = games->smartFolderEditor();
    ASSERT_TRUE(sheet);
    sheet->nameField()->setText(QStringLiteral("Blitz et rapides"));
    // Toggles the third time class chip, whichever class it stands for.
    sheet->chips(SmartFolderEditor::Kind::timeClasses).at(2)->click();
    // Copied out of the sheet before saving, since the sheet will be gone when the library is
    // checked. The assertion that it differs from the original makes sure the click changed
    // something; without it an ignored click would pass.
    const QSet<QString> edited = sheet->editor().criteria.timeClasses;
    ASSERT_NE(edited, blitz.timeClasses);
    sheet->saveButton()->click();
    EXPECT_FALSE(games->editingSmartFolderID());
    ASSERT_TRUE(test::waitUntil([&] { return !games->smartFolderEditor(); }));
    EXPECT_EQ(library().smartFolderWithID(view.id)->name, QStringLiteral("Blitz et rapides"));
    EXPECT_EQ(library().smartFolderWithID(view.id)->criteria.timeClasses, edited);
    // Saving must leave both the browser and its sidebar on the same saved view.
    EXPECT_EQ(games->place(), BrowserPlace::smartFolder(view.id));
    EXPECT_EQ(sidebar->place(), BrowserPlace::smartFolder(view.id));

    // A view deleted meanwhile opens no sheet that could not be closed.
    games->editSavedView(QUuid::createUuid());
    EXPECT_FALSE(games->smartFolderEditor());
    EXPECT_FALSE(games->editingSmartFolderID());
}

TEST_F(GamesSidebarActionsTest, TheTagSheetCreatesGrayOrRenamesWithTheTagsNameAndColour) {
    ASSERT_TRUE(sidebar->inputs().onCreateTag && sidebar->inputs().onRenameTag);
    sidebar->inputs().onCreateTag();
    TagEditorSheet* sheet = games->tagEditorSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
    // A sheet opened for creation starts with no name and with gray selected.
    EXPECT_EQ(sheet->nameField()->text(), QString());
    EXPECT_EQ(sheet->selectedColor(), TagColor::gray);
    sheet->nameField()->setText(QStringLiteral("Finales"));
    // The swatches are indexed by the value of the colour, so this depends on them being in the
    // order of the enumeration.
    QTest::mouseClick(sheet->swatches().at(int(TagColor::green)), Qt::LeftButton);
    sheet->submit();
    // The editing state ends at once, but the sheet goes away later; waiting for it keeps the next
    // opening from finding the old one.
    EXPECT_FALSE(games->tagEditing());
    ASSERT_TRUE(test::waitUntil([&] { return !games->tagEditorSheet(); }));
    ASSERT_EQ(tags.allTags().size(), 1);
    // A copy taken before the renaming. It keeps the old name, so later checks fetch the tag again
    // by its id.
    const Tag created = tags.allTags().first();
    EXPECT_EQ(created.name, QStringLiteral("Finales"));
    EXPECT_EQ(effectiveColor(created), TagColor::green);

    sidebar->inputs().onRenameTag(created.id);
    sheet = games->tagEditorSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
    // Opened for an existing tag, the sheet starts from the stored name and colour, which also
    // confirms that the creation above was saved.
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Finales"));
    EXPECT_EQ(sheet->selectedColor(), TagColor::green);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(sheet->grab().save(shots + "/games-browser-tag-sheet.png"));
    // Both the name and the colour are changed before cancelling, so that there is an edit to
    // throw away.
    sheet->nameField()->setText(QStringLiteral("Finales de tours"));
    QTest::mouseClick(sheet->swatches().at(int(TagColor::purple)), Qt::LeftButton);
    sheet->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !games->tagEditorSheet(); }));
    EXPECT_EQ(tags.tag(created.id)->name, QStringLiteral("Finales")) << "cancel changes nothing";

    // The same two edits once more, this time submitted, so the only difference from the cancelled
    // round is how the sheet is left.
    sidebar->inputs().onRenameTag(created.id);
    sheet = games->tagEditorSheet();
    ASSERT_TRUE(sheet);
    sheet->nameField()->setText(QStringLiteral("Finales de tours"));
    QTest::mouseClick(sheet->swatches().at(int(TagColor::purple)), Qt::LeftButton);
    sheet->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !games->tagEditorSheet(); }));
    EXPECT_EQ(tags.tag(created.id)->name, QStringLiteral("Finales de tours"));
    EXPECT_EQ(effectiveColor(*tags.tag(created.id)), TagColor::purple);

    // A random id stands for a tag that no longer exists.
    sidebar->inputs().onRenameTag(QUuid::createUuid());
    EXPECT_FALSE(games->tagEditorSheet()) << "a tag gone meanwhile opens no sheet";
    EXPECT_FALSE(games->tagEditing());
}

TEST_F(GamesSidebarActionsTest, ATableDragCarriesTheRowOrTheSelectionAndADropOnAFolderSaysSo) {
    const GameFolder tactics = library().createFolder(QStringLiteral("Tactique"));
    addLibraryGames(4);
    const OnlineGame online = onlineGame(QStringLiteral("on1"));
    setOnline({online});
    // Two models are in play: this one gives the game behind a row, while the view's own model
    // gives indexes, positions and drag data.
    const GameTableModel* rows = section->table().view()->table()->model();
    RowMenuTableView* table = section->table().view()->table()->view();
    QAbstractItemModel* model = table->model();
    // Four library games and one online game.
    ASSERT_EQ(model->rowCount(), 5);
    // The cast is valid because the rows of this table are unified items, local or online.
    const auto item = [&](int row) { return static_cast<const UnifiedGameItem*>(rows->itemAt(row)); };
    const auto centre = [&](int row) { return table->visualRect(model->index(row, 0)).center(); };
    // What a drag started now carries: the view hands the model its selected rows.
    const auto dragged = [&] {
        // The caller owns the data that the model returns, hence the unique pointer. A null result
        // or foreign data ends up as no payload.
        std::unique_ptr<QMimeData> data(model->mimeData(table->selectionModel()->selectedIndexes()));
        return data ? LibraryGameDragPayload::fromMimeData(data.get()) : std::nullopt;
    };
    // The rows are found by looking at each one, so the test does not assume where sorting puts
    // the online game.
    QList<int> localRows;
    int onlineRow = -1;
    // Both branches are cast to void because the conditional needs two operands of matching type.
    for (int row = 0; row < 5; ++row)
        item(row)->isLocal() ? void(localRows << row) : void(onlineRow = row);
    ASSERT_GE(onlineRow, 0);

    // A plain click selects the first local row, and the Ctrl click adds the second. The third
    // local row is left out for the press that follows.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(localRows[0]));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(localRows[1]));
    // A press on a row outside the selection takes that row alone.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre(localRows[2]));
    // Read while the button is still down, as the selection stands at the moment a drag would
    // begin.
    auto payload = dragged();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->gameIDs, QList<QUuid>{item(localRows[2])->libraryGame()->id()});
    EXPECT_TRUE(payload->onlineIDs.isEmpty());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre(localRows[2]));

    // Selected last to first; a press on one of them drags them all, in table order.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(onlineRow));
    // The third local row is still selected from the release above, so with the online row and
    // this one there are three.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(localRows[0]));
    EXPECT_EQ(games->selectedIDs().size(), 3);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre(localRows[2]));
    // Kept for the drop below, since the helper destroys its own data when it returns.
    std::unique_ptr<QMimeData> data(model->mimeData(table->selectionModel()->selectedIndexes()));
    payload = dragged();
    ASSERT_TRUE(payload);
    // The first local row comes before the third although it was selected last: the payload
    // follows the table, not the clicks.
    QList<QUuid> expectedLocal{item(localRows[0])->libraryGame()->id(),
                               item(localRows[2])->libraryGame()->id()};
    EXPECT_EQ(payload->gameIDs, expectedLocal);
    EXPECT_EQ(payload->onlineIDs, QStringList{online.id});
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre(localRows[2]));

    // What that drag carried, dropped on the folder's row of the sidebar.
    ASSERT_TRUE(data);
    // A negative row would mean that the folder is not listed, and the drop position below would
    // then have no meaning.
    const int folderRow = sidebar->model()->rowOf(BrowserPlace::folder(tactics.id()));
    ASSERT_GE(folderRow, 0);
    const QPoint at = sidebar->list()->visualRect(sidebar->model()->index(folderRow, 0)).center();
    // The enter event precedes the drop, as in a real drag. Both go to the viewport, the widget of
    // an item view that receives drag events, at the centre of the folder's row.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(sidebar->list()->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(sidebar->list()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Two library games and one online game: 3 filed, 1 of them imported on the way.
    EXPECT_EQ(toast(), QStringLiteral("3 parties rangées dans Tactique (1 importée)"));
    for (const QUuid& id : expectedLocal)
        EXPECT_EQ(folderOf(id), tactics.id());
    ASSERT_TRUE(libraryIDOf(online));
    EXPECT_EQ(folderOf(*libraryIDOf(online)), tactics.id());
    // Lets pending layout and paint work finish so that the picture shows the updated sidebar and
    // table.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(shots + "/games-browser-drop-on-folder.png"));
}

} // namespace
} // namespace corvane
