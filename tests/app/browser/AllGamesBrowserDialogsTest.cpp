/*
 * Drives the browser's modal alerts for folders, saved views and tags through mouse clicks and key
 * presses, then compares what the library, the stores and the sidebar hold afterwards. A call on
 * the inherited `view` opens an alert, which is looked up by object name, answered, and awaited
 * until it is destroyed, so that the next lookup cannot meet the old one. The sidebar is tested
 * both as a mirror of the place and counts and as a way to open an alert. The last tests need no
 * window: they check when two editing values count as the same.
 */
#include "GamesBrowserFixture.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/LibrarySidebarFeed.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The id and the end of the move text each carry a new UUID, so two calls never give games that
// share either. The day is fixed in UTC, whatever the time zone of the machine. Without a folder
// the game sits at the library root, where the sidebar's `rootCount` counts it.
LibraryGame game(std::optional<QUuid> folder, QSet<QUuid> tags = {}) {
    const QDateTime day(QDate(2024, 3, 2), QTime(10, 0), QTimeZone::utc());
    return LibraryGame(QUuid::createUuid(), folder, std::move(tags), QStringLiteral("Ana"),
                       QStringLiteral("Bo"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1-0"),
                       day, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, QStringLiteral("1. e4 *\n") + QUuid::createUuid().toString(), day,
                       std::nullopt);
}

// The usual order is to open an alert on `view`, fetch it with `alert()` and pass it to
// `answer()`, which ends in `closed()`. A test that presses a key instead of a button has to call
// `closed()` itself before it opens another alert.
class AllGamesBrowserDialogsTest : public test::GamesBrowserFixture {
  protected:
    // The alert the last call opened, once it is shown.
    QMessageBox* alert(const char* name) {
        // The search covers the whole tree under the view and gives null when no alert of that
        // name was opened, so callers must check the result, as `answer()` does first.
        auto* found = view->findChild<QMessageBox*>(QStringLiteral("corvane.browser.alert.") + name);
        if (found) {
            // This is an EXPECT because ASSERT can only be used in functions that return nothing.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(found));
        }
        return found;
    }
    // Matches the exact visible text, so a changed label makes this return null instead of some
    // other button.
    static QPushButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // Null for the alerts that only ask for confirmation, since they have no name field.
    static QLineEdit* field(QMessageBox* box) {
        return box->findChild<QLineEdit*>(QStringLiteral("corvane.browser.alert.name"));
    }
    // Types `name` (replacing what the field holds) and presses `press`.
    void answer(QMessageBox* box, const QString& press, const std::optional<QString>& name = std::nullopt) {
        ASSERT_TRUE(box);
        // No `name` leaves the field as it is, which differs from an empty string: that would
        // clear it.
        if (name) {
            ASSERT_TRUE(field(box));
            field(box)->clear();
            QTest::keyClicks(field(box), *name);
        }
        // Looked up before the click, so a wrong label fails here and not as a click on a null
        // widget.
        QPushButton* pressed = button(box, press);
        ASSERT_TRUE(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        closed(box);
    }
    // Waits for the alert to close and be gone, so that the next one found is new.
    static void closed(QMessageBox* box) {
        // The box may be deleted while the wait runs. The guarded pointer then turns null, so the
        // condition never touches a dead widget.
        QPointer<QMessageBox> watched(box);
        ASSERT_TRUE(test::waitUntil([&] { return !watched || !watched->isVisible(); }));
        // `deleteLater()` only posts an event, and a box that is merely hidden would still be a
        // child of the view. Delivering the pending deletions now makes the check below
        // meaningful: the box must be gone, not just closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watched);
    }
};

// Opens the six alerts one after the other on the same view and cancels each. The tag is just an
// id carried by the game and is never created in the tag store, yet its alert has to open too.
TEST_F(AllGamesBrowserDialogsTest, EachAlertHasItsTextsButtonsAndFieldAndItsSecondButtonChangesNothing) {
    const GameFolder folder = library().createFolder(QStringLiteral("Ouvertures"));
    const SmartFolder saved = library().createSmartFolder(QStringLiteral("Mes blitz"), {});
    const QUuid tag = QUuid::createUuid();
    library().setGames({game(folder.id(), {tag})});
    // Snapshots taken before any alert opens. They are compared after every cancel, so the first
    // alert that changes something is named by the trace.
    const QList<LibraryGame> games = library().games();
    const QList<GameFolder> folders = library().folders();
    const QList<SmartFolder> views = library().smartFolders();

    struct Case {
        const char* name;
        std::function<void()> open;
        QString title;
        QString message;
        bool warning;
        QString act;
        // No value means that the alert has no field, while an empty string means a field that
        // starts out empty: "deleteFolder" is the first kind, "newFolder" the second.
        std::optional<QString> fieldText;
        QSize fieldSize;
    };
    const Case cases[] = {
        {"newFolder",
         [&] { view->promptNewFolder(); },
         "Nouveau dossier",
         "Nom du dossier",
         false,
         "Créer",
         "",
         {240, 22}},
        {"renameFolder",
         [&] { view->promptRenameFolder(folder.id()); },
         "Renommer le dossier",
         "",
         false,
         "OK",
         "Ouvertures",
         {260, 24}},
        {"deleteFolder",
         [&] { view->confirmDeleteFolder(folder.id()); },
         "Supprimer ce dossier ?",
         "Les parties qu'il contient ne seront pas supprimées — elles repassent à la racine.",
         true,
         "Supprimer",
         std::nullopt,
         {}},
        {"renameSmartFolder",
         [&] { view->promptRenameSmartFolder(saved.id); },
         "Renommer le dossier intelligent",
         "",
         false,
         "OK",
         "Mes blitz",
         {240, 22}},
        {"deleteSmartFolder",
         [&] { view->confirmDeleteSmartFolder(saved.id); },
         "Supprimer ce dossier intelligent ?",
         "",
         true,
         "Supprimer",
         std::nullopt,
         {}},
        {"deleteTag",
         [&] { view->confirmDeleteTag(tag); },
         "Supprimer ce tag ?",
         "",
         true,
         "Supprimer",
         std::nullopt,
         {}},
    };
    // Saving an image does not create missing directories, so without this the save in the loop
    // would fail.
    QDir().mkpath(shots);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QMessageBox* box = alert(c.name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), c.title);
        EXPECT_EQ(box->informativeText(), c.message);
        EXPECT_EQ(box->icon(), c.warning ? QMessageBox::Warning : QMessageBox::NoIcon);
        ASSERT_EQ(box->buttons().size(), 2);
        ASSERT_TRUE(button(box, c.act));
        // Return triggers the default button and Escape the other one, so the keyboard follows the
        // same roles as the mouse.
        EXPECT_EQ(box->defaultButton(), button(box, c.act)) << "the first button acts";
        EXPECT_EQ(box->escapeButton(), button(box, "Annuler"));
        // The cast reduces the pointer to present or absent, so an unexpected field fails as well
        // as a missing one. It has to be an ASSERT because the block below dereferences the field.
        ASSERT_EQ(bool(field(box)), c.fieldText.has_value());
        if (c.fieldText) {
            EXPECT_EQ(field(box)->text(), *c.fieldText);
            EXPECT_EQ(field(box)->size(), c.fieldSize);
            // Whatever was typed, the second button drops it.
            QTest::keyClicks(field(box), QStringLiteral("Autre"));
        }
        EXPECT_TRUE(box->grab().save(shots + "/games-browser-alert-" + c.name + ".png"));
        // No name is passed, so the text typed above is still in the field when the cancel button
        // is pressed.
        answer(box, QStringLiteral("Annuler"));
        // The one game carries both the folder id and the tag id, so a deletion that went through
        // despite the cancel would show here as well.
        EXPECT_EQ(library().games(), games);
        EXPECT_EQ(library().folders(), folders);
        EXPECT_EQ(library().smartFolders(), views);
    }
}

// Each rename is checked by looking the item up with its old id, so renaming must keep the id and
// change the name alone.
TEST_F(AllGamesBrowserDialogsTest, NamesAreTrimmedABlankNameDoesNothingAndAGoneFolderHasNoAlert) {
    view->promptNewFolder();
    answer(alert("newFolder"), QStringLiteral("Créer"), QStringLiteral("  Tactique  "));
    ASSERT_EQ(library().folders().size(), 1);
    const GameFolder made = library().folders()[0];
    EXPECT_EQ(made.name, "Tactique");
    EXPECT_FALSE(made.parentID);
    EXPECT_EQ(view->place(), BrowserPlace::all()) << "the new folder is not selected";

    view->promptNewFolder();
    // Spaces and a tab are nothing once trimmed, so the count stays at the one folder made above.
    answer(alert("newFolder"), QStringLiteral("Créer"), QStringLiteral(" \t "));
    EXPECT_EQ(library().folders().size(), 1) << "a blank name creates nothing";

    // Return in the field presses the first button.
    view->promptRenameFolder(made.id());
    // The steps of `answer()` are spelled out here because it always clicks a button, and this
    // case needs the Return key.
    QMessageBox* box = alert("renameFolder");
    ASSERT_TRUE(box);
    field(box)->clear();
    QTest::keyClicks(field(box), QStringLiteral(" Finales "));
    QTest::keyClick(field(box), Qt::Key_Return);
    closed(box);
    EXPECT_EQ(library().folderWithID(made.id())->name, "Finales");
    view->promptRenameFolder(made.id());
    answer(alert("renameFolder"), QStringLiteral("OK"), QStringLiteral("   "));
    EXPECT_EQ(library().folderWithID(made.id())->name, "Finales") << "renaming to blank keeps the name";

    const SmartFolder saved = library().createSmartFolder(QStringLiteral("Vue"), {});
    view->promptRenameSmartFolder(saved.id);
    answer(alert("renameSmartFolder"), QStringLiteral("OK"), QStringLiteral("  Mes nulles "));
    EXPECT_EQ(library().smartFolderWithID(saved.id)->name, "Mes nulles");

    // A folder or saved view gone before its alert opens gets none.
    view->promptRenameFolder(QUuid::createUuid());
    // These ids were made on the spot and belong to nothing in the library. The event loop runs
    // once before the check, so that an alert opened with a delay would be caught too.
    view->promptRenameSmartFolder(QUuid::createUuid());
    QApplication::processEvents();
    // Searches without a name, so any message box counts. This works only because the earlier
    // alerts were waited for until they were destroyed.
    EXPECT_FALSE(view->findChild<QMessageBox*>());
}

// Goes through folder, saved view and tag in turn, showing each one before deleting it. The games
// must survive all three deletions, losing only their link to what was deleted.
TEST_F(AllGamesBrowserDialogsTest, DeletingTheShownPlaceGoesBackToAllGames) {
    const GameFolder shown = library().createFolder(QStringLiteral("Ouvertures"));
    const GameFolder other = library().createFolder(QStringLiteral("Finales"));
    const Tag kept = tags->createTag(QStringLiteral("Gardé"), std::nullopt);
    const QUuid tag = tags->createTag(QStringLiteral("Tactique"), TagColor::red).id;
    // The order matters, as the checks below use indexes: 0 is in the folder to be deleted, 1 in
    // the other folder, 2 at the root.
    library().setGames({game(shown.id(), {tag}), game(other.id(), {tag}), game(std::nullopt)});

    view->setPlace(BrowserPlace::folder(shown.id()));
    view->confirmDeleteFolder(shown.id());
    answer(alert("deleteFolder"), QStringLiteral("Supprimer"));
    EXPECT_EQ(view->place(), BrowserPlace::all());
    // The view and its sidebar each report a place, and both have to move, or the sidebar would
    // still mark a folder that is gone.
    EXPECT_EQ(view->sidebar()->place(), BrowserPlace::all());
    EXPECT_EQ(library().folders(), QList<GameFolder>{other});
    ASSERT_EQ(library().games().size(), 3) << "its games stay in the library";
    EXPECT_FALSE(library().games()[0].folderID) << "at the root";
    EXPECT_EQ(library().games()[1].folderID, other.id());
    // One game was at the root from the start and the deleted folder's game joins it, which makes
    // 2.
    EXPECT_EQ(view->sidebar()->inputs().rootCount, 2);

    const SmartFolder saved = library().createSmartFolder(QStringLiteral("Vue"), {});
    view->setPlace(BrowserPlace::smartFolder(saved.id));
    EXPECT_EQ(view->titleLabel()->text(), "Vue") << "the header names the saved view shown";
    view->confirmDeleteSmartFolder(saved.id);
    answer(alert("deleteSmartFolder"), QStringLiteral("Supprimer"));
    EXPECT_EQ(view->place(), BrowserPlace::all());
    EXPECT_EQ(view->titleLabel()->text(), "Toutes les parties");
    EXPECT_TRUE(library().smartFolders().isEmpty());
    EXPECT_EQ(library().games().size(), 3);

    // The tag leaves games, studies and exercises, then the tags.
    const QUuid study = QUuid::createUuid(), exercise = QUuid::createUuid();
    // No study or exercise is created: the tag is attached to bare ids, which is enough to see
    // whether the deletion reaches these two stores.
    state->studiesStore().addTag(tag, study);
    state->exercisesStore().addTag(tag, exercise);
    view->setPlace(BrowserPlace::tag(tag));
    view->confirmDeleteTag(tag);
    answer(alert("deleteTag"), QStringLiteral("Supprimer"));
    EXPECT_EQ(view->place(), BrowserPlace::all());
    for (const LibraryGame& kept : library().games())
        EXPECT_FALSE(kept.tagIDs.contains(tag));
    EXPECT_FALSE(state->studiesStore().indexCache().value(study).tagIDs.contains(tag));
    EXPECT_FALSE(state->exercisesStore().indexCache().value(exercise).tagIDs.contains(tag));
    EXPECT_EQ(tags->allTags(), QList<Tag>{kept});
    ASSERT_EQ(view->sidebar()->inputs().tags.size(), 1u);
    EXPECT_EQ(view->sidebar()->inputs().tags[0].name, "Gardé");

    // Another place stays put.
    const GameFolder last = library().createFolder(QStringLiteral("Dernier"));
    // The view shows `other` while `last` is deleted, so the return to all games must depend on
    // the deleted item being the one shown.
    view->setPlace(BrowserPlace::folder(other.id()));
    view->confirmDeleteFolder(last.id());
    answer(alert("deleteFolder"), QStringLiteral("Supprimer"));
    EXPECT_EQ(view->place(), BrowserPlace::folder(other.id()));
}

TEST_F(AllGamesBrowserDialogsTest, TheSidebarShowsItsCountsOpensTheAlertsAndRecountsOnFiltersNotOnPlaces) {
    const GameFolder folder = library().createFolder(QStringLiteral("Ouvertures"));
    library().createFolder(QStringLiteral("Finales de tours"));
    const Tag tactic = tags->createTag(QStringLiteral("Tactique"), TagColor::orange);
    tags->createTag(QStringLiteral("À revoir"), std::nullopt);
    library().setGames({game(folder.id(), {tactic.id}), game(folder.id()), game(std::nullopt, {tactic.id})});
    library().createSmartFolder(QStringLiteral("Tout"), {});
    SmartFolderCriteria blitz;
    blitz.timeClasses = {QStringLiteral("blitz")};
    library().createSmartFolder(QStringLiteral("Mes blitz"), blitz);
    BrowserSidebarView* sidebar = view->sidebar();
    ASSERT_TRUE(sidebar);
    // Flattens the counts in a fixed order: folders, tags, saved views, then the root.
    const auto counts = [&] {
        QList<qint64> all;
        for (const auto& item : sidebar->inputs().folders)
            all << item.count;
        for (const auto& item : sidebar->inputs().tags)
            all << item.count;
        for (const auto& item : sidebar->inputs().smartFolders)
            all << item.count;
        return all << sidebar->inputs().rootCount;
    };
    // Folders give 2 and 0, tags 2 and 0. "Tout" has no criteria and matches all 3 games, "Mes
    // blitz" matches none, and 1 game has no folder.
    EXPECT_EQ(counts(), (QList<qint64>{2, 0, 2, 0, 3, 0, 1}));
    EXPECT_EQ(sidebar->inputs().tags[0].color, TagColor::orange);
    // This tag was created without a colour, and the sidebar gets gray for it.
    EXPECT_EQ(sidebar->inputs().tags[1].color, TagColor::gray);
    QDir().mkpath(shots);
    EXPECT_TRUE(sidebar->grab().save(shots + "/games-browser-sidebar-counts.png"));
    const BrowserSidebarInputs& in = sidebar->inputs();
    // Checked before the first callback is used, so a missing one fails here by assertion.
    ASSERT_TRUE(in.onCreateFolder && in.onRenameFolder && in.onDeleteFolder && in.onRenameSmartFolder &&
                in.onDeleteSmartFolder && in.onDeleteTag);
    in.onCreateFolder();
    answer(alert("newFolder"), QStringLiteral("Annuler"));

    auto* feed = sidebar->findChild<LibrarySidebarFeed*>();
    ASSERT_TRUE(feed);
    // Earlier set-up has already caused recounts, so the checks below compare with this number and
    // not with zero.
    const qint64 recounts = feed->smartFolderCounter().recounts();
    view->setPlace(BrowserPlace::folder(folder.id()));
    view->setPlace(BrowserPlace::libraryRoot());
    EXPECT_EQ(feed->smartFolderCounter().recounts(), recounts) << "a place change counts nothing";
    view->vm().setSearchText(QStringLiteral("personne"));
    // Exactly one more, and visible as soon as the call returns, since no events are processed in
    // between. "personne" matches no game, so "Tout" falls from 3 to 0.
    EXPECT_EQ(feed->smartFolderCounter().recounts(), recounts + 1);
    EXPECT_EQ(sidebar->inputs().smartFolders.at(0).count, 0);
}

// A new item is one whatever its id; an existing one is known by its id.
template <typename Editing>
void checkEditingIdentity(typename Editing::Kind creatingKind, typename Editing::Kind existingKind,
                          const QString& newIdentity) {
    // Two ids for each kind separate the two rules: the creating values must be equal although a
    // and b differ, the existing ones must differ because a and b do.
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const Editing creating{creatingKind, a}, creatingToo{creatingKind, b};
    const Editing existingA{existingKind, a}, existingB{existingKind, b};
    EXPECT_EQ(creating.identity(), newIdentity);
    EXPECT_EQ(existingA.identity(), a.toString(QUuid::WithoutBraces));
    EXPECT_EQ(creating, creatingToo);
    // Equal values must hash alike, or a hash container could hold the same new item twice.
    EXPECT_EQ(qHash(creating), qHash(creatingToo));
    EXPECT_NE(existingA, existingB);
    // Both carry the id a, so only the kind can tell them apart.
    EXPECT_NE(creating, existingA);
    EXPECT_EQ(existingA, (Editing{existingKind, a}));
}

// For tags the kind that goes by its id is `renaming`, and a new tag's identity is the fixed text
// "create".
TEST(AllGamesBrowserTagEditing, IdentityAndEqualityFollowTheCase) {
    using Editing = AllGamesBrowserView::TagEditing;
    checkEditingIdentity<Editing>(Editing::Kind::creating, Editing::Kind::renaming, "create");
}

TEST(AllGamesBrowserSmartFolderEditing, IdentityAndEqualityFollowTheCase) {
    using Editing = AllGamesBrowserView::SmartFolderEditingID;
    // Saved views use another fixed text for a new item than tags do, so the two are not
    // interchangeable as keys.
    checkEditingIdentity<Editing>(Editing::Kind::creating, Editing::Kind::existing, "new");
}

} // namespace
} // namespace corvane
