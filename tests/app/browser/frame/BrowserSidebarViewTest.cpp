/*
 * Checks the browser's sidebar: the rows made from its inputs, the buttons on section headers, the
 * context menus, the selection, and games dropped on folders and tags. The fixture passes a full
 * set of inputs to setInputs, and its callbacks and the placeChanged signal record what they
 * receive in lists that the tests compare. Rows are looked up by title, because a position search
 * adds a row at the top and shifts the others. The last two tests work without the view, on the
 * drop modifiers and the tag colours.
 */
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/TagColorValues.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Section = BrowserSidebarModel::Section;
using Kind = BrowserSidebarModel::Kind;

// These ids are random and made once per run, so tests must compare with the constants and never
// with literal values.
const QUuid folderA = QUuid::createUuid();
const QUuid folderB = QUuid::createUuid();
const QUuid tagRed = QUuid::createUuid();
const QUuid viewBlitz = QUuid::createUuid();

// One call of onDropGames. An empty folder means that the games were dropped where they belong to
// no folder.
struct Drop {
    LibraryGameDragPayload payload;
    std::optional<QUuid> folder;
};
struct TagDrop {
    LibraryGameDragPayload payload;
    QUuid tag;
};

class BrowserSidebarTest : public ::testing::Test {
  protected:
    // The tooltips need the settings and the sidebar needs the tooltips, which is also the order
    // in which the members are declared below.
    BrowserSidebarTest() : tooltips(settings), sidebar(&tooltips) {
        // Qt's tester listens to the model and checks its structure as it changes. In Fatal mode
        // an inconsistency aborts the whole test program, so each setInputs call here is also a
        // check of the model's change signals.
        tester = std::make_unique<QAbstractItemModelTester>(
            sidebar.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Connected before any input is set, so a place change emitted during setup would be
        // recorded too.
        QObject::connect(&sidebar, &BrowserSidebarView::placeChanged,
                         [this](const BrowserPlace& place) { written.push_back(place); });
        // A height of 700 leaves room below the last row, which the selection test needs for its
        // click on empty space.
        sidebar.resize(BrowserSidebarView::sidebarWidth, 700);
    }

    BrowserSidebarInputs fullInputs() {
        BrowserSidebarInputs in;
        // The second folder names the first as its parent, to show that the list stays flat. Its
        // count of 0 checks that a zero is displayed.
        in.folders = {{folderA, "Ouvertures", std::nullopt, 12}, {folderB, "Finales", folderA, 0}};
        in.tags = {{tagRed, "À revoir", 3, TagColor::red}};
        in.smartFolders = {{viewBlitz, "Blitz gagnés", 40}};
        in.rootCount = 7;
        in.onlineAccountCount = 1;
        in.onCreateFolder = [this] { ++createdFolders; };
        // Empty closures still count as present: it is having a callback that makes a header
        // button or a menu entry appear. The training callbacks are left unset, so the menus start
        // without that group.
        in.onCreateTag = [] {};
        in.onCreateSmartFolder = [] {};
        // Recorded as an action name and an id in one shared list, so a test can check the order
        // of calls across different callbacks.
        in.onRenameFolder = [this](const QUuid& id) { calls.push_back("renameFolder:" + id.toString()); };
        in.onDeleteFolder = [this](const QUuid& id) { calls.push_back("deleteFolder:" + id.toString()); };
        in.onRenameTag = [this](const QUuid& id) { calls.push_back("renameTag:" + id.toString()); };
        in.onDeleteTag = [this](const QUuid& id) { calls.push_back("deleteTag:" + id.toString()); };
        in.onEditSmartFolder = [](const QUuid&) {};
        in.onRenameSmartFolder = [](const QUuid&) {};
        in.onDeleteSmartFolder = [](const QUuid&) {};
        in.onDropGames = [this](const LibraryGameDragPayload& p, const std::optional<QUuid>& f) {
            drops.push_back({p, f});
        };
        in.onDropGamesToTag = [this](const LibraryGameDragPayload& p, const QUuid& t) {
            tagDrops.push_back({p, t});
        };
        return in;
    }

    QStringList titles() const {
        QStringList list;
        for (const auto& row : sidebar.model()->rows())
            list << row.title;
        return list;
    }
    // Gives the first row with that title, or -1 if there is none. The number holds only until the
    // rows change, so look it up again after inputs that add or remove rows.
    int rowTitled(const QString& title) const { return int(titles().indexOf(title)); }
    // In viewport coordinates, which the mouse and drag events below expect.
    QPoint centreOf(int row) const {
        return sidebar.list()->visualRect(sidebar.model()->index(row)).center();
    }
    QString cell(int row, int role) const { return sidebar.model()->index(row).data(role).toString(); }
    // The caller owns the returned menu. A null menu gives an empty list here, and so does a menu
    // without entries: the tests do not tell these two apart.
    QStringList menuTexts(int row) const {
        std::unique_ptr<QMenu> menu(sidebar.contextMenuForRow(row));
        QStringList texts;
        if (menu)
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return texts;
    }
    // Sent to the viewport, because that is the widget of an item view that receives mouse events.
    void click(int row) { QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {}, centreOf(row)); }

    // Synthetic drag events on the list's viewport, as the desktop would send them.
    bool drag(QEvent::Type type, int row, const QMimeData* data) {
        QWidget* viewport = sidebar.list()->viewport();
        const QPoint pos = centreOf(row);
        // sendEvent delivers at once, so the accepted flag can be read on return. That flag is the
        // sidebar's answer to the drag and becomes this helper's result.
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(pos, Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(pos, Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &e);
            return e.isAccepted();
        }
        // A leave event carries neither position nor data, so the row is ignored and the result
        // means nothing.
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent e;
            QApplication::sendEvent(viewport, &e);
            return true;
        }
        // Any type other than the three above is sent as a drop.
        QDropEvent e(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &e);
        return e.isAccepted();
    }
    // Collects every highlighted row, in list order, so a test also notices a second row left lit
    // by mistake.
    std::vector<int> highlightedRows() const {
        std::vector<int> rows;
        for (int i = 0; i < sidebar.model()->rowCount(); ++i)
            if (sidebar.isRowHighlighted(i))
                rows.push_back(i);
        return rows;
    }

    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips;
    BrowserSidebarView sidebar;
    // Declared after the sidebar and so destroyed before it: the tester watches a model that
    // belongs to the sidebar.
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<BrowserPlace> written;
    std::vector<Drop> drops;
    std::vector<TagDrop> tagDrops;
    QStringList calls;
    int createdFolders = 0;
};

TEST_F(BrowserSidebarTest, SectionsWithAndWithoutAPositionSearch) {
    sidebar.setInputs(fullInputs());
    // Section headers are rows of the model like the others, so they count in the row numbers.
    EXPECT_EQ(titles(), QStringList({"Toutes les parties", "Parties en ligne", "Bibliothèque",
                                     "Ma bibliothèque", "Sans dossier", "Ouvertures", "Finales", "Tags",
                                     "À revoir", "Vues sauvegardées", "Blitz gagnés"}))
        << "a folder with a parent stands at the same level, in array order";
    EXPECT_EQ(cell(rowTitled("Sans dossier"), BrowserSidebarModel::CountTextRole), "7");
    EXPECT_EQ(cell(rowTitled("Finales"), BrowserSidebarModel::CountTextRole), "0");
    // Tests the raw value, because toString() would turn a missing count into an empty string. A
    // row without a count must give no value, which differs from the "0" of an empty folder.
    for (const char* uncounted : {"Toutes les parties", "Parties en ligne", "Ma bibliothèque"})
        EXPECT_FALSE(
            sidebar.model()->index(rowTitled(uncounted)).data(BrowserSidebarModel::CountTextRole).isValid());

    auto in = fullInputs();
    in.positionQuery = PositionQuery(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1"));
    // A search with no result still gets its row, with "0" as its count.
    in.positionCount = 0;
    sidebar.setInputs(in);
    EXPECT_EQ(titles().first(), "Position");
    EXPECT_EQ(cell(0, BrowserSidebarModel::CountTextRole), "0");
    EXPECT_EQ(cell(0, Qt::ToolTipRole),
              "Les parties où la position cherchée apparaît, transpositions comprises");

    // Accessibility identifiers of the fixed places only.
    const std::pair<const char*, const char*> identifiers[] = {
        {"Position", ""},
        {"Toutes les parties", "corvane.browser.place.all"},
        {"Parties en ligne", "corvane.browser.place.online"},
        {"Ma bibliothèque", "corvane.browser.place.library"},
        {"Sans dossier", "corvane.browser.place.libraryRoot"},
        {"Ouvertures", ""},
        {"À revoir", ""},
        {"Blitz gagnés", ""}};
    for (const auto& [title, identifier] : identifiers)
        EXPECT_EQ(cell(rowTitled(title), BrowserSidebarModel::IdentifierRole), identifier) << title;
}

TEST_F(BrowserSidebarTest, OnlineTooltipFollowsTheAccountsAndTheSetting) {
    // Covers the three wordings: none, exactly one, and a plural that includes the number.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Aucun compte actif — cochez un compte dans le menu Comptes"},
        {1, "Les parties du compte coché dans le menu Comptes"},
        {3, "Les parties des 3 comptes cochés dans le menu Comptes"},
        {12, "Les parties des 12 comptes cochés dans le menu Comptes"}};
    for (const auto& [count, text] : cases) {
        auto in = fullInputs();
        in.onlineAccountCount = count;
        sidebar.setInputs(in);
        EXPECT_EQ(cell(rowTitled("Parties en ligne"), Qt::ToolTipRole), QString::fromUtf8(text)) << count;
    }

    auto in = fullInputs();
    in.positionQuery = PositionQuery(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1"));
    sidebar.setInputs(in);
    // Turning tooltips off empties the tooltip role but must leave the accessible text, which
    // screen readers use.
    settings.setValue(AppTooltip::enabledKey, false);
    for (const char* title : {"Position", "Parties en ligne"}) {
        EXPECT_TRUE(cell(rowTitled(title), Qt::ToolTipRole).isEmpty()) << title;
        EXPECT_FALSE(cell(rowTitled(title), Qt::AccessibleTextRole).isEmpty()) << title;
    }
    QToolButton* plus = sidebar.headerButton(Section::library);
    ASSERT_TRUE(plus);
    EXPECT_TRUE(plus->toolTip().isEmpty());
    EXPECT_EQ(plus->accessibleName(), "Nouveau dossier");
    // The pointer taken above is still in use: the button gets its tooltip back without new
    // inputs.
    settings.setValue(AppTooltip::enabledKey, true);
    EXPECT_EQ(plus->toolTip(), "Nouveau dossier");
}

TEST_F(BrowserSidebarTest, EmptyListsKeepTheHeadersAndAMissingCallbackHidesItsButton) {
    // Default inputs hold no callbacks and no items, so the headers must stand without buttons or
    // rows of their own.
    BrowserSidebarInputs in;
    sidebar.setInputs(in);
    EXPECT_EQ(titles(), QStringList({"Toutes les parties", "Parties en ligne", "Bibliothèque",
                                     "Ma bibliothèque", "Sans dossier", "Tags", "Vues sauvegardées"}));
    for (Section s : {Section::library, Section::tags, Section::smartFolders})
        EXPECT_FALSE(sidebar.headerButton(s));

    in = fullInputs();
    in.onCreateSmartFolder = nullptr;
    sidebar.setInputs(in);
    ASSERT_TRUE(sidebar.headerButton(Section::library));
    ASSERT_TRUE(sidebar.headerButton(Section::tags));
    EXPECT_FALSE(sidebar.headerButton(Section::smartFolders));
    EXPECT_EQ(sidebar.headerButton(Section::tags)->accessibleName(), "Nouveau tag");
    // The list has to be on screen before a click can land on a button inside it.
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QTest::mouseClick(sidebar.headerButton(Section::library), Qt::LeftButton);
    EXPECT_EQ(createdFolders, 1);

    // A count change keeps the rows, and the buttons with them.
    QToolButton* before = sidebar.headerButton(Section::library);
    // Only the count changes, from 12 to 13, and the list of rows stays the same.
    in.folders[0].count = 13;
    sidebar.setInputs(in);
    // The same pointer shows that the button was not rebuilt, so a user about to click it loses
    // nothing when counts are refreshed.
    EXPECT_EQ(sidebar.headerButton(Section::library), before);
    EXPECT_EQ(cell(rowTitled("Ouvertures"), BrowserSidebarModel::CountTextRole), "13");
}

TEST_F(BrowserSidebarTest, ContextMenus) {
    auto in = fullInputs();
    sidebar.setInputs(in);
    const int a = rowTitled("Ouvertures");
    const int b = rowTitled("Finales");
    EXPECT_EQ(menuTexts(a), QStringList({"Renommer…", "Supprimer"}))
        << "no training group without its callback";
    EXPECT_EQ(menuTexts(rowTitled("À revoir")), QStringList({"Renommer…", "Supprimer"}));
    EXPECT_EQ(menuTexts(rowTitled("Blitz gagnés")),
              QStringList({"Modifier les critères…", "Renommer…", "Supprimer"}));
    // The fixed places offer no entries.
    EXPECT_TRUE(menuTexts(rowTitled("Ma bibliothèque")).isEmpty());

    // The callback below captures this local by reference while the sidebar lives longer than the
    // test body, so it must not be triggered after the body ends.
    std::vector<BrowserPlace> trainedDisplayed;
    in.onTrainFolder = [this](const QUuid& id) { calls.push_back("trainFolder:" + id.toString()); };
    in.onTrainSmartFolder = [](const QUuid&) {};
    // The returned title decides whether the entry exists. Here only the first folder gets one, so
    // the second shows a training group with a single entry.
    in.trainDisplayedTitle = [](const BrowserPlace& place) -> std::optional<QString> {
        if (place == BrowserPlace::folder(folderA))
            return QStringLiteral("S'entraîner sur les 12 parties affichées");
        return std::nullopt;
    };
    in.onTrainDisplayed = [&](const BrowserPlace& place) { trainedDisplayed.push_back(place); };
    // Without its callback the entry disappears from the menu, leaving "Supprimer" alone for the
    // tag.
    in.onRenameTag = nullptr;
    sidebar.setInputs(in);
    // The separator comes with the training group, so it was absent from the menus checked above.
    EXPECT_EQ(menuTexts(a),
              QStringList({"S'entraîner sur ces parties", "S'entraîner sur les 12 parties affichées", "—",
                           "Renommer…", "Supprimer"}));
    EXPECT_EQ(menuTexts(b), QStringList({"S'entraîner sur ces parties", "—", "Renommer…", "Supprimer"}));
    EXPECT_EQ(menuTexts(rowTitled("Blitz gagnés")),
              QStringList(
                  {"S'entraîner sur ces parties", "—", "Modifier les critères…", "Renommer…", "Supprimer"}));
    EXPECT_EQ(menuTexts(rowTitled("À revoir")), QStringList({"Supprimer"}));

    // Each entry passes its own row's id.
    std::unique_ptr<QMenu> menu(sidebar.contextMenuForRow(b));
    // Triggers the entries in menu order, so the recorded calls must be train, rename and delete,
    // each with the second folder's id.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(calls, QStringList({"trainFolder:" + folderB.toString(), "renameFolder:" + folderB.toString(),
                                  "deleteFolder:" + folderB.toString()}));
    // The last entry, the deletion, carries a property that marks it as destructive.
    EXPECT_TRUE(menu->actions().last()->property("destructive").toBool());
    menu.reset(sidebar.contextMenuForRow(a));
    // Entry 0 trains on the folder, entry 1 on the displayed games, and entry 2 is the separator.
    menu->actions().at(1)->trigger();
    ASSERT_EQ(trainedDisplayed.size(), 1u);
    EXPECT_EQ(trainedDisplayed[0], BrowserPlace::folder(folderA));
}

TEST_F(BrowserSidebarTest, SelectionIsBoundToThePlace) {
    auto in = fullInputs();
    // Two rows now share one id, to check which of them gets selected.
    in.folders.push_back({folderA, "Ouvertures (copie)", std::nullopt, 1});
    sidebar.setInputs(in);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // Reads the list's real selection, not the place stored by the sidebar, so the checks catch
    // the two drifting apart.
    const auto selectedRows = [this] {
        std::vector<int> rows;
        for (const QModelIndex& i : sidebar.list()->selectionModel()->selectedIndexes())
            rows.push_back(i.row());
        return rows;
    };
    // Before any click, the place is the whole collection and its row is selected.
    EXPECT_EQ(selectedRows(), std::vector<int>{rowTitled("Toutes les parties")});

    click(rowTitled("Sans dossier"));
    click(rowTitled("À revoir"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], BrowserPlace::libraryRoot());
    EXPECT_EQ(written[1], BrowserPlace::tag(tagRed));

    // Empty space and a header write nothing, and the row stays selected.
    QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {}, QPoint(40, 690));
    // A header is a row, but it stands for no place: clicking it must neither write a place nor
    // take the selection.
    click(rowTitled("Tags"));
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(sidebar.place(), BrowserPlace::tag(tagRed));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowTitled("À revoir")});

    sidebar.setPlace(BrowserPlace::folder(QUuid::createUuid()));
    EXPECT_TRUE(selectedRows().empty()) << "a folder not listed selects no row";
    sidebar.setPlace(BrowserPlace::folder(folderA));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowTitled("Ouvertures")}) << "the first row with the id";

    const PositionQuery query(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1"));
    // The place is kept although no row stands for it yet. Its query has counters 5 and 40, while
    // the search set below has 0 and 1 for the same board.
    sidebar.setPlace(BrowserPlace::position(PositionQuery(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 5 40"))));
    EXPECT_TRUE(selectedRows().empty()) << "no search, no position row";
    in.positionQuery = query;
    // New inputs must bring the selection up to date with the stored place, without another
    // setPlace call.
    sidebar.setInputs(in);
    EXPECT_EQ(selectedRows(), std::vector<int>{0}) << "the key matches whatever the counters";
    // Still the two clicks from above. A signal sent back for setPlace or setInputs could make a
    // caller that answers it go round in a loop.
    EXPECT_EQ(written.size(), 2u) << "the caller's own writes are not echoed";
}

TEST_F(BrowserSidebarTest, MovingFromOneFolderToAnotherHighlightsOnlyTheSecond) {
    sidebar.setInputs(fullInputs());
    const int a = rowTitled("Ouvertures");
    const int b = rowTitled("Finales");
    // Holds the data that the events only point to, so it must live until the last drag call.
    const auto data = LibraryGameDragPayload::pasteboardItem({QUuid::createUuid()}, {});
    EXPECT_TRUE(drag(QEvent::DragEnter, a, data.get()));
    EXPECT_EQ(highlightedRows(), std::vector<int>{a});
    // The pointer goes straight to the second row without a leave event, so moving alone has to
    // clear the first highlight.
    EXPECT_TRUE(drag(QEvent::DragMove, b, data.get()));
    EXPECT_EQ(highlightedRows(), std::vector<int>{b});
    EXPECT_EQ(sidebar.dropTargetState().folderID, folderB);
    drag(QEvent::DragLeave, b, data.get());
    EXPECT_TRUE(highlightedRows().empty());
}

TEST_F(BrowserSidebarTest, DropsCallTheirCallbackOnceWithMergedIds) {
    sidebar.setInputs(fullInputs());
    const QUuid g1 = QUuid::createUuid(), g2 = QUuid::createUuid(), g3 = QUuid::createUuid();
    // Two dragged items overlap on g2 and q7. The merged payload keeps each id once, in the order
    // first met: g1, g2, g3 and q7, a1.
    const auto data = LibraryGameDragPayload::pasteboardItems({{{g1, g2}, {"q7"}}, {{g2, g3}, {"q7", "a1"}}});
    const int b = rowTitled("Finales");
    // A drop follows an enter, as in a real drag.
    drag(QEvent::DragEnter, b, data.get());
    EXPECT_TRUE(drag(QEvent::Drop, b, data.get()));
    // One call for the whole drop, although it carries two items.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].payload.gameIDs, QList<QUuid>({g1, g2, g3}));
    EXPECT_EQ(drops[0].payload.onlineIDs, QStringList({"q7", "a1"}));
    EXPECT_EQ(drops[0].folder, folderB);
    EXPECT_TRUE(highlightedRows().empty()) << "nothing stays highlighted after a drop";

    // The library rows and the library header file the games in no folder.
    for (const char* title : {"Ma bibliothèque", "Sans dossier", "Bibliothèque"}) {
        // Cleared at each pass, so the size checked below counts the current row's drop alone.
        drops.clear();
        const int row = rowTitled(title);
        EXPECT_TRUE(drag(QEvent::DragEnter, row, data.get())) << title;
        EXPECT_EQ(highlightedRows(), std::vector<int>{row}) << title;
        EXPECT_TRUE(drag(QEvent::Drop, row, data.get())) << title;
        ASSERT_EQ(drops.size(), 1u) << title;
        // An empty folder is how the callback learns that the games go into no folder.
        EXPECT_FALSE(drops[0].folder) << title;
        EXPECT_TRUE(highlightedRows().empty()) << title;
    }

    const int tag = rowTitled("À revoir");
    drag(QEvent::DragEnter, tag, data.get());
    EXPECT_TRUE(drag(QEvent::Drop, tag, data.get()));
    ASSERT_EQ(tagDrops.size(), 1u);
    EXPECT_EQ(tagDrops[0].tag, tagRed);

    // Rows with no drop target: places and saved views.
    for (const char* title : {"Toutes les parties", "Blitz gagnés"}) {
        // The answer to the enter event is not checked for these rows: what counts is that the
        // drop is refused.
        drag(QEvent::DragEnter, rowTitled(title), data.get());
        EXPECT_FALSE(drag(QEvent::Drop, rowTitled(title), data.get())) << title;
    }
    // The one left over from the last pass of the earlier loop. The tag's drop went to its own
    // list, and the two refused rows added nothing.
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(BrowserSidebarTest, RefusedDragsReachNoCallbackAndLeaveNoHighlight) {
    auto in = fullInputs();
    sidebar.setInputs(in);
    const int a = rowTitled("Ouvertures");

    // Well formed but without ids. It is accepted on entry and refused only at the drop, which
    // must also clear the highlight.
    const auto empty = LibraryGameDragPayload::pasteboardItem({}, {});
    EXPECT_TRUE(drag(QEvent::DragEnter, a, empty.get()));
    EXPECT_FALSE(drag(QEvent::Drop, a, empty.get()));
    EXPECT_TRUE(drops.empty());
    EXPECT_TRUE(highlightedRows().empty());

    // Three ways to be malformed: an object that is never closed, an array in place of an object,
    // and a number in place of an id string. Unlike the empty payload, these are refused on entry.
    for (const QByteArray& bad :
         {QByteArray("{\"gameIDs\":[\"nope\"]"), QByteArray("[1,2]"), QByteArray("{\"gameIDs\":[42]}")}) {
        QMimeData data;
        data.setData(LibraryGameDragPayload::mimeType, bad);
        EXPECT_FALSE(drag(QEvent::DragEnter, a, &data)) << bad.constData();
        EXPECT_FALSE(drag(QEvent::Drop, a, &data)) << bad.constData();
        EXPECT_TRUE(highlightedRows().empty());
    }
    // A valid id as plain text is not enough: the data must come under the payload's own MIME
    // type.
    QMimeData text;
    text.setText(QUuid::createUuid().toString());
    EXPECT_FALSE(drag(QEvent::DragEnter, a, &text));
    EXPECT_TRUE(drops.empty());

    // Without onDropGames only the tags still take games.
    in.onDropGames = nullptr;
    sidebar.setInputs(in);
    const auto data = LibraryGameDragPayload::pasteboardItem({QUuid::createUuid()}, {});
    for (const char* title : {"Ouvertures", "Ma bibliothèque", "Sans dossier", "Bibliothèque"}) {
        // As above, the answer to the enter event is left unchecked. The move and the drop show
        // the decision for the row itself.
        drag(QEvent::DragEnter, rowTitled(title), data.get());
        EXPECT_FALSE(drag(QEvent::DragMove, rowTitled(title), data.get())) << title;
        EXPECT_TRUE(highlightedRows().empty()) << title;
        EXPECT_FALSE(drag(QEvent::Drop, rowTitled(title), data.get())) << title;
    }
    // Tags have their own callback, which is still set, so clearing the folder one must not affect
    // them.
    const int tag = rowTitled("À revoir");
    EXPECT_TRUE(drag(QEvent::DragEnter, tag, data.get()));
    EXPECT_TRUE(drag(QEvent::DragMove, tag, data.get()));
    EXPECT_EQ(highlightedRows(), std::vector<int>{tag});
    EXPECT_TRUE(drag(QEvent::Drop, tag, data.get()));
    EXPECT_EQ(tagDrops.size(), 1u);
}

TEST(DropTargetModifiers, ExitAndEntryInEitherOrderEndOnTheNewRow) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // Both rows write to this one field, so at most one folder can be highlighted. The risk is
    // that a row clears the value that another has just set.
    std::optional<QUuid> field;
    int calls = 0;
    const DropGamesCallback onDrop = [&](const LibraryGameDragPayload&, const std::optional<QUuid>&) {
        ++calls;
    };
    // When the second row is entered before the first is left, the field already holds b, so the
    // late exit of the first must not clear it. In the usual order the exit may empty the field,
    // and the entry then sets b.
    FolderDropModifier rowA(a, &field, onDrop), rowB(b, &field, onDrop);
    rowA.setTargeted(true);
    rowB.setTargeted(true);
    rowA.setTargeted(false);
    EXPECT_EQ(field, b) << "entry before exit";
    rowA.setTargeted(true);
    rowA.setTargeted(false);
    rowB.setTargeted(true);
    EXPECT_EQ(field, b) << "exit before entry";
    // The payload has no ids, so the drop is refused and the callback must not run, which the
    // count of 0 confirms below.
    EXPECT_FALSE(rowB.drop({LibraryGameDragPayload{}}));
    EXPECT_FALSE(field) << "a refused drop clears the highlight";
    EXPECT_EQ(calls, 0);

    // A root target needs both its callback and its flag.
    bool flag = false;
    // A callback but no flag: the drop is refused even though the payload holds a game.
    RootDropModifier unbound(nullptr, onDrop);
    EXPECT_FALSE(unbound.acceptsDrops());
    EXPECT_FALSE(unbound.drop({LibraryGameDragPayload{{a}, {}}}));
    // The opposite case, a flag but no callback: hovering must not light a target that cannot take
    // the drop.
    RootDropModifier noCallback(&flag, nullptr);
    noCallback.setTargeted(true);
    EXPECT_FALSE(flag);
    RootDropModifier root(&flag, onDrop);
    root.setTargeted(true);
    EXPECT_TRUE(flag);
    // With both present the drop goes through, lowers the flag and makes the only call counted in
    // this test.
    EXPECT_TRUE(root.drop({LibraryGameDragPayload{{a}, {}}}));
    EXPECT_FALSE(flag);
    EXPECT_EQ(calls, 1);
}

TEST(TagColorValues, FixedSRGBColours) {
    // Exact comparison works because both sides are QColor values, so the same components are
    // rounded in the same way when stored.
    EXPECT_EQ(TagColors::color(TagColor::teal), QColor::fromRgbF(0.30f, 0.78f, 0.78f));
    EXPECT_EQ(TagColors::color(TagColor::gray), QColor::fromRgbF(0.62f, 0.62f, 0.64f));
    EXPECT_EQ(TagColors::color(TagColor::pink), QColor::fromRgbF(0.95f, 0.40f, 0.65f));
    // Goes through the full list of colours, so a translucent one added later would fail here.
    for (TagColor c : TagColors::allCases)
        EXPECT_EQ(TagColors::color(c).alphaF(), 1.0f);
}

} // namespace
} // namespace corvane
