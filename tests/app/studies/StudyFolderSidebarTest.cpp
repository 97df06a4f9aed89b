/*
 * Checks the folder tree of the studies browser at three levels: the functions that build rows,
 * menus and exports from the store, the rules for dropping studies on a place, and the sidebar
 * widget that uses them. The fixture holds five studies without folders, and nest() adds a
 * three-level tree on demand. Selection, collapsed folders and the hovered drop target live in one
 * model shared by the functions and the widget, so most tests act on one side and read the other.
 * Toasts are caught as text and save panels are replaced by a function.
 */
#include "app/studies/StudyFolderSidebar.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/StudyTableRows.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace studyfolders;
using Model = MyStudiesBrowserModel;

// Writes a row as two spaces per level, the title and the count, so one string checks nesting,
// order and number together: "    Fermée 1" is at depth 2.
QStringList titles(const QList<PlaceRow>& rows) {
    QStringList out;
    for (const PlaceRow& row : rows)
        out << QString(row.depth * 2, ' ') + row.title + ' ' + QString::number(row.count);
    return out;
}

// Separators become a dash, which lets a whole menu be compared as one list.
QStringList titles(const studytable::Menu& menu) {
    QStringList out;
    for (const studytable::MenuEntry& entry : menu)
        out << (entry.kind == studytable::MenuEntry::Kind::separator ? QStringLiteral("—") : entry.title);
    return out;
}

// A store of five studies and no folder yet; toasts recorded.
class StudyFolderSidebarTest : public testing::Test {
  protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices(
            {.settings = &Settings::shared(), .toasts = &toastCenter, .tooltips = tooltips.get()});
        // Each toast is kept as "message|icon|seconds", the form searched for in the export test.
        // The function captures the fixture, so it must be uninstalled before the fixture goes
        // away.
        toastSink().install([this](const QString& message, ToastLevel, const QString& icon, double seconds) {
            toasts << QString("%1|%2|%3").arg(message, icon).arg(seconds);
        });
        StudiesStore& store = state.studiesStore();
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        for (const char* name : {"Najdorf", "Dragon", "Caro-Kann", "Française", "Italienne"})
            ASSERT_TRUE(writeFileAtomically(QDir(store.folder()).filePath(QString(name) + ".pgn"),
                                            QString("[Event \"%1\"]\n\n1. e4 c5 *\n").arg(name).toUtf8()));
        store.reload();
    }
    void TearDown() override {
        // The sink is reset first, so a toast sent during the rest of the teardown does not reach
        // this fixture. The sidebar goes next, before the files it lists.
        toastSink().reset();
        sidebar.reset();
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
        QLocale::setDefault(QLocale::c());
    }
    StudiesStore& store() { return state.studiesStore(); }
    QUuid id(const QString& title) {
        for (const StudyEntry& entry : store().entries())
            if (entry.title == title)
                return entry.id;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // Returns the folder as the store holds it now, so calling it again after a menu action shows
    // the new parent.
    StudyFolder folder(const QUuid& folderID) {
        for (const StudyFolder& f : store().studyFolders())
            if (f.id == folderID)
                return f;
        ADD_FAILURE();
        return {};
    }
    // Builds the text a drag carries, one item per line. A plain item is a study title and is
    // replaced by its id; one starting with a star is taken as it stands without the star, so a
    // lone star gives an empty line.
    QString payload(const QStringList& titlesOrText) {
        QStringList lines;
        for (const QString& item : titlesOrText)
            lines << (item.startsWith('*') ? item.mid(1) : studytable::idText(id(item)));
        return lines.join('\n');
    }
    // Ouvertures (Caro-Kann) › Sicilienne (Najdorf, Dragon) › Fermée (Italienne); Finales, empty.
    void nest() {
        // Parents come first, because a subfolder needs the id of its parent. Française is left
        // out on purpose and remains the one study without a folder.
        openings = store().createFolder("Ouvertures", std::nullopt).id;
        sicilian = store().createFolder("Sicilienne", openings).id;
        closed = store().createFolder("Fermée", sicilian).id;
        endings = store().createFolder("Finales", std::nullopt).id;
        store().moveStudy(openings, id("Caro-Kann"));
        store().moveStudy(sicilian, id("Najdorf"));
        store().moveStudy(sicilian, id("Dragon"));
        store().moveStudy(closed, id("Italienne"));
    }

    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toastCenter;
    AppState state;
    // Declared after the state because its initialiser takes the store and settings from it, and
    // before the sidebar, which refers to it and is therefore destroyed first.
    Model model{state.studiesStore(), state.settings(), state.studiesStore().drillState()};
    std::unique_ptr<StudyFolderSidebar> sidebar;
    QStringList toasts;
    QUuid openings, sicilian, closed, endings;
};

TEST_F(StudyFolderSidebarTest, TreeOrderCountsAndCollapsing) {
    // Without folders both fixed rows count all five studies, and there is nothing below them to
    // separate.
    EXPECT_EQ(titles(placeRows(model)), (QStringList{"Toutes les études 5", "Sans dossier 5"}));
    EXPECT_FALSE(showsSeparator(store()));

    nest();
    const QUuid ten = store().createFolder("Dossier 10", std::nullopt).id;
    const QUuid two = store().createFolder("Dossier 2", std::nullopt).id;
    // Names are ordered by their numbers, 2 before 10, where plain text order would put 10 first.
    // A folder counts its whole subtree: Ouvertures has 1 of its own, 2 in Sicilienne and 1 in
    // Fermée, so 4.
    EXPECT_EQ(titles(placeRows(model)),
              (QStringList{"Toutes les études 5", "Sans dossier 1", "Dossier 2 0", "Dossier 10 0",
                           "Finales 0", "Ouvertures 4", "  Sicilienne 3", "    Fermée 1"}));
    // Manual positions first (Finales before Ouvertures), the rest by name.
    store().setFolderOrder({endings, two});
    QStringList roots;
    for (const TreeRow& row : visibleTree(store(), {}))
        if (row.depth == 0)
            roots << row.folder.name;
    EXPECT_EQ(roots, (QStringList{"Finales", "Dossier 2", "Dossier 10", "Ouvertures"}));
    store().deleteFolder(ten);
    store().deleteFolder(two);

    // Folding the parent after the child hides Sicilienne without forgetting that it is folded:
    // once Ouvertures opens again, Sicilienne is back but Fermée is still hidden. The first two
    // rows are skipped in these comparisons.
    model.setCollapsedFolders({sicilian});
    model.setCollapsedFolders({sicilian, openings});
    EXPECT_EQ(titles(placeRows(model)).mid(2), (QStringList{"Finales 0", "Ouvertures 4"}))
        << "counts keep hidden studies";
    EXPECT_TRUE(placeRows(model)[3].collapsed);
    model.setCollapsedFolders({sicilian});
    EXPECT_EQ(titles(placeRows(model)).mid(2), (QStringList{"Finales 0", "Ouvertures 4", "  Sicilienne 3"}))
        << "Sicilienne stays folded";

    // Two folders naming each other: never reached, and the walk ends.
    QList<StudyFolder> folders = store().studyFolders();
    StudyFolder a{QUuid::createUuid(), "A", std::nullopt, std::nullopt};
    StudyFolder b{QUuid::createUuid(), "B", a.id, std::nullopt};
    // The parent of A can be set only now, since B had to exist first. Each then has a parent, so
    // neither is a root.
    a.parentID = b.id;
    folders << a << b;
    store().setStudyFolders(folders);
    // The count is that of the four folders made by nest(), with nothing collapsed.
    EXPECT_EQ(visibleTree(store(), {}).size(), 4);
}

TEST_F(StudyFolderSidebarTest, DropsMoveTheDraggedStudiesOrTheWholeSelection) {
    nest();
    const QString index = QDir(store().folder()).filePath("studies-index.json");
    // Reads the raw index file, so that a refused drop can be shown to have written nothing, not
    // merely to have changed nothing in memory.
    const auto indexBytes = [&] {
        QFile file(index);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto folderOf = [&](const QString& title) {
        for (const StudyEntry& entry : store().entries())
            if (entry.title == title)
                return entry.folderID;
        return std::optional<QUuid>();
    };
    model.setSelectedFolder(Place::folder(sicilian));

    // The dragged study belongs to the selection, so all three move, even Française, which lies
    // outside the folder being shown. The drop then clears the selection and the hover but not the
    // selected place.
    model.setSelectedStudyIDs({id("Najdorf"), id("Dragon"), id("Française")});
    model.setHoveredDropTarget(Place::folder(endings));
    EXPECT_TRUE(dropPayload(model, Place::folder(endings), payload({"Dragon"})));
    for (const char* title : {"Najdorf", "Dragon", "Française"})
        EXPECT_EQ(folderOf(title), endings) << title;
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    EXPECT_TRUE(model.listSelection().isEmpty());
    EXPECT_FALSE(model.hoveredDropTarget().has_value());
    EXPECT_EQ(model.selectedFolder(), Place::folder(sicilian)) << "the place stays";

    model.setSelectedStudyIDs({id("Najdorf"), id("Dragon")});
    // Dropping on the place for studies without a folder takes the study out of Ouvertures. The
    // selection is cleared here too, although its studies did not move.
    EXPECT_TRUE(dropPayload(model, Place::orphan(), payload({"Caro-Kann"})));
    EXPECT_FALSE(folderOf("Caro-Kann").has_value());
    EXPECT_EQ(folderOf("Najdorf"), endings) << "outside the selection: only the dragged study";
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());

    const struct {
        QStringList items;
        bool accepted;
        const char* movedTitle;
    } cases[] = {
        {{"*n'importe quoi", "Italienne", "*"}, true, "Italienne"},
        {{"*n'importe quoi", "*42"}, false, nullptr},
        {{"*" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}, false, nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray before = indexBytes();
        EXPECT_EQ(dropPayload(model, Place::folder(openings), payload(c.items)), c.accepted)
            << c.items.join(',').toStdString();
        if (c.movedTitle)
            EXPECT_EQ(folderOf(c.movedTitle), openings);
        else
            EXPECT_EQ(indexBytes(), before) << "nothing written for ids naming no study";
    }
    // The row for all studies is a view and not a folder, so even a valid study is refused there.
    EXPECT_FALSE(dropPayload(model, Place::all(), payload({"Dragon"})));
}

TEST_F(StudyFolderSidebarTest, OnlyTheRowADragEntersStaysHighlighted) {
    nest();
    // A new row can be entered before the old one is left. A leave therefore clears the target
    // only if that row still holds it; otherwise the late leave of Ouvertures would wipe out the
    // highlight of Sicilienne.
    setTargeted(model, Place::folder(openings), true);
    setTargeted(model, Place::folder(sicilian), true);
    setTargeted(model, Place::folder(openings), false); // the late leave
    EXPECT_EQ(model.hoveredDropTarget(), Place::folder(sicilian));
    setTargeted(model, Place::all(), true);
    EXPECT_EQ(model.hoveredDropTarget(), Place::folder(sicilian)) << "never a target";
    setTargeted(model, Place::folder(sicilian), false);
    EXPECT_FALSE(model.hoveredDropTarget().has_value());
}

TEST_F(StudyFolderSidebarTest, MoveToListsOnlyFoldersThatMakeNoLoop) {
    nest();
    // The list leaves out the folder itself, everything below it and its present parent.
    // Ouvertures is already at the root, so "Racine" is missing as well and Finales is all that
    // remains.
    EXPECT_EQ(titles(moveFolderSubmenu(store(), folder(openings))), QStringList{"Finales"});
    const studytable::Menu sub = moveFolderSubmenu(store(), folder(closed));
    EXPECT_EQ(titles(sub), (QStringList{"Racine", "—", "Finales", "Ouvertures"}));
    // Fermée is missing because it lies below Sicilienne, and Ouvertures because it is already the
    // parent.
    EXPECT_EQ(titles(moveFolderSubmenu(store(), folder(sicilian))), (QStringList{"Racine", "—", "Finales"}));
    // Index 2 is Finales, after "Racine" and the separator.
    sub[2].action();
    EXPECT_EQ(folder(closed).parentID, endings);
    // The menu is built again because it depends on the current parent. Now under Finales, the
    // folder is offered the root at index 0, and choosing it removes the parent.
    moveFolderSubmenu(store(), folder(closed))[0].action();
    EXPECT_FALSE(folder(closed).parentID.has_value());
}

TEST_F(StudyFolderSidebarTest, FolderMenuExportsPacksAndDrills) {
    nest();
    EXPECT_EQ(
        titles(folderMenu(folder(openings), state, model)),
        (QStringList{"Réviser ce dossier", "—", "Nouveau sous-dossier…", "Renommer…", "Déplacer vers",
                     "Exporter le dossier…", "Créer un paquet du dossier…", "—", "Supprimer le dossier"}));
    EXPECT_TRUE(folderMenu(folder(openings), state, model).back().destructive);

    const FolderExport data = folderExport(store(), folder(openings));
    // Despite its name this list is not sorted here: the titles are taken as they come, so
    // folderExport itself has to deliver them in order across all subfolders.
    QStringList sorted;
    for (const StudyEntry& study : data.studies)
        sorted << study.title;
    EXPECT_EQ(sorted, (QStringList{"Caro-Kann", "Dragon", "Italienne", "Najdorf"}));
    EXPECT_FALSE(data.folderPaths.contains(id("Caro-Kann"))) << "directly in the folder";
    // Paths start below the exported folder, so Ouvertures is not part of them, and a study lying
    // directly in it has no path at all.
    EXPECT_EQ(data.folderPaths.value(id("Najdorf")), "Sicilienne");
    EXPECT_EQ(data.folderPaths.value(id("Italienne")), "Sicilienne/Fermée");

    const QString target = QDir(store().folder()).filePath("export.out");
    QStringList proposed;
    // Stands in for the save dialog: it notes the proposed name and answers with a fixed path, so
    // the export runs to the end without a user.
    state.panels().save = [&](const QString&, const QString& name, const QString&) {
        proposed << name;
        return std::optional(target);
    };
    exportFolder(state, folder(openings));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[StudyName \"Ouvertures\"]"));
    EXPECT_TRUE(text.contains("[StudyFolder \"Sicilienne/Fermée\"]"));
    EXPECT_TRUE(toasts.filter("aucune étude").isEmpty());

    proposed.clear();
    // Both exports have the same signature and must treat the empty folder Finales alike: an error
    // toast each, shown before any panel is asked for.
    for (auto action : {exportFolder, exportFolderAsPack})
        action(state, folder(endings));
    EXPECT_EQ(toasts.filter("Ce dossier ne contient aucune étude|xmark.octagon.fill|5").size(), 2);
    EXPECT_TRUE(proposed.isEmpty()) << "no panel for an empty tree";

    const auto sessions = state.sessionsStore().sessions().size();
    // The first entry starts a drill of the folder, so sessions are added and the focused one is
    // in training.
    folderMenu(folder(sicilian), state, model)[0].action();
    EXPECT_GT(state.sessionsStore().sessions().size(), sessions);
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_TRUE(state.sessionsStore().focusedSession()->training());
}

TEST_F(StudyFolderSidebarTest, RowsSelectFoldAndTakeDrops) {
    nest();
    sidebar = std::make_unique<StudyFolderSidebar>(state, model);
    sidebar->resize(240, 420);
    sidebar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.get()));
    // Two fixed rows and the four folders.
    ASSERT_EQ(sidebar->rows().size(), 6u);
    EXPECT_TRUE(sidebar->separator());
    EXPECT_FALSE(sidebar->rowFor(Place::all())->acceptDrops());

    StudyPlaceRow* openingsRow = sidebar->rowFor(Place::folder(openings));
    // Clicking 40 pixels right of the centre stays clear of the chevron, which has its own effect:
    // the row selects, the chevron folds.
    QTest::mouseClick(openingsRow, Qt::LeftButton, {}, openingsRow->rect().center() + QPoint(40, 0));
    EXPECT_EQ(model.selectedFolder(), Place::folder(openings));
    QTest::mouseClick(openingsRow, Qt::LeftButton, {}, openingsRow->chevronRect().center());
    EXPECT_EQ(model.collapsedFolders(), QSet<QUuid>{openings});
    EXPECT_EQ(model.selectedFolder(), Place::folder(openings)) << "the chevron selects nothing";
    // Folding Ouvertures hides Sicilienne and Fermée, 6 - 2 = 4. The row is then looked up again
    // instead of using the pointer from before the fold.
    EXPECT_EQ(sidebar->rows().size(), 4u);
    StudyPlaceRow* folded = sidebar->rowFor(Place::folder(openings));
    QTest::mouseClick(folded, Qt::LeftButton, {}, folded->chevronRect().center());
    EXPECT_EQ(sidebar->rows().size(), 6u);
    model.setCollapsedFolders({sicilian});
    EXPECT_EQ(sidebar->rows().size(), 5u);
    QApplication::processEvents();

    // Enter Finales, then Sans dossier (a late leave of Finales is the model's case above).
    QMimeData data;
    data.setText(payload({"Dragon"}));
    StudyPlaceRow* endingsRow = sidebar->rowFor(Place::folder(endings));
    StudyPlaceRow* orphanRow = sidebar->rowFor(Place::orphan());
    QDragEnterEvent enterEndings(endingsRow->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(endingsRow, &enterEndings);
    EXPECT_TRUE(enterEndings.isAccepted());
    EXPECT_TRUE(endingsRow->isHighlighted());
    QDragEnterEvent enterOrphan(orphanRow->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
    // No leave is sent to Finales first, so the highlight has to move through the shared model,
    // not through each row's own events.
    QApplication::sendEvent(orphanRow, &enterOrphan);
    EXPECT_TRUE(orphanRow->isHighlighted());
    EXPECT_FALSE(endingsRow->isHighlighted());
    QDragEnterEvent enterAll(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(sidebar->rowFor(Place::all()), &enterAll);
    EXPECT_FALSE(enterAll.isAccepted());
    // Entering the row for all studies is refused and leaves the previous target in place.
    EXPECT_EQ(model.hoveredDropTarget(), Place::orphan());
    QDragLeaveEvent leave;
    QApplication::sendEvent(orphanRow, &leave);
    EXPECT_FALSE(model.hoveredDropTarget().has_value());
    // Finales is entered again so that the pictures below show a highlighted row and the drop has
    // a hover to clear.
    QApplication::sendEvent(endingsRow, &enterEndings);

    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        sidebar->setProperty("corvane.colorScheme", int(scheme));
        sidebar->setPalette(paletteFor(scheme));
        EXPECT_TRUE(sidebar->grab().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/study-folders-") +
                                         (scheme == ColorScheme::light ? "light" : "dark") + ".png"));
    }

    QDropEvent drop(QPointF(endingsRow->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(endingsRow, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(model.hoveredDropTarget().has_value());
    // Still five, as Sicilienne remains folded. The row of Finales is fetched again to read its
    // new count, 0 + 1.
    ASSERT_EQ(sidebar->rows().size(), 5u);
    EXPECT_EQ(sidebar->rowFor(Place::folder(endings))->place().count, 1) << "rows rebuilt with new counts";

    // The text names no study, so the drop is refused even on a row that does take drops.
    data.setText("rien");
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(sidebar->rowFor(Place::orphan()), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

} // namespace
} // namespace corvane
