/*
 * Checks the functions that turn studies into table rows, first on entries built in memory, then
 * through row menus over a real StudiesStore in a folder on disk. Menus here are plain data: a
 * test builds one, compares its titles, then calls an entry's action directly, with no widget or
 * event loop between. An action changes the store, the model or the app state, and the test reads
 * the result back from there. A menu is a snapshot, so it is built again after a change. The alert
 * runner records each question and declines it, which lets deletions be asked for without losing
 * the studies.
 */
#include "app/studies/StudyTableRows.h"

#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace studytable;
using Model = MyStudiesBrowserModel;
using Folder = Model::SelectedFolder;

// Gives each entry a fresh id, so two calls with the same title still make two different studies.
// The date is a fixed base plus the given seconds, which lets a test order or shift dates without
// reading the clock.
StudyEntry study(const QString& title, qint64 seconds = 0) {
    return StudyEntry(QUuid::createUuid(), title, title + ".pgn",
                      QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC), std::nullopt, {},
                      std::nullopt);
}

// Flattens one level of a menu, with a dash for each separator, so a single list comparison checks
// titles, order and grouping together. Submenus aren't entered.
QStringList titles(const Menu& menu) {
    QStringList out;
    for (const MenuEntry& entry : menu)
        out << (entry.kind == MenuEntry::Kind::separator ? QStringLiteral("—") : entry.title);
    return out;
}

// The result points into the menu passed in, so that menu must outlive it. A temporary menu lasts
// to the end of the full expression, long enough to run an action or copy the children, but not to
// keep the reference.
const MenuEntry& find(const Menu& menu, const QString& title) {
    for (const MenuEntry& entry : menu)
        if (entry.title == title)
            return entry;
    ADD_FAILURE() << title.toStdString();
    // Static, so the reference returned after a failed search stays valid once the function has
    // ended.
    static const MenuEntry none;
    return none;
}

TEST(StudyTableRowsTest, PayloadHoldsUpperCaseIdsInRowOrderAndParsesBack) {
    const QList<StudyEntry> rows{study("A"), study("B"), study("C")};
    const QString text = payloadText(rows);
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The newline separates ids and doesn't end them: three ids give two newlines, and a split
    // gives exactly three lines.
    EXPECT_FALSE(text.endsWith('\n'));
    for (int i = 0; i < 3; ++i) {
        // 36 characters are the 32 hex digits and 4 hyphens of an id without braces.
        EXPECT_EQ(lines[i].size(), 36);
        EXPECT_EQ(lines[i], lines[i].toUpper());
        EXPECT_EQ(QUuid::fromString(lines[i]), rows[i].id);
    }
    EXPECT_EQ(parsePayload(text), (QList<QUuid>{rows[0].id, rows[1].id, rows[2].id}));

    const QUuid id = rows[1].id;
    // Parsing goes line by line and drops what isn't an id instead of rejecting the whole text. In
    // the third case "bonjour" is skipped, the id is kept and the empty last line adds nothing.
    // Surrounding blanks and letter case don't matter, but braces do, and the null id is dropped
    // although it is well formed.
    const struct {
        QString text;
        QList<QUuid> ids;
    } cases[] = {
        {"", {}},
        {"bonjour\n\n42", {}},
        {"bonjour\n" + idText(id) + "\n", {id}},
        {"  " + id.toString(QUuid::WithoutBraces) + "\r\n", {id}}, // lower case and CRLF
        {id.toString(), {}},                                       // braces are another program's form
        {"00000000-0000-0000-0000-000000000000", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePayload(c.text), c.ids) << c.text.toStdString();
}

TEST(StudyTableRowsTest, RevisionsFollowWhatTheRowsShow) {
    const StudyEntry a = study("A", 1), b = study("B", 2);
    // The revision has to be repeatable for equal input, and to move when the order, the number of
    // rows or a date changes; otherwise the table could keep showing old rows.
    const qint64 base = tableRevision({a, b});
    EXPECT_EQ(tableRevision({a, b}), base);
    EXPECT_NE(tableRevision({b, a}), base) << "order";
    EXPECT_NE(tableRevision({a}), base) << "a study leaves";
    // A copy keeps the id and title, so the date is the only difference the revision can pick up.
    StudyEntry rewritten = b;
    rewritten.modifiedAt = rewritten.modifiedAt.addSecs(1);
    EXPECT_NE(tableRevision({a, rewritten}), base) << "a file rewritten";

    // Metadata without a computedAt stands for a row still loading. Setting the date alone must
    // change the revision, or a study whose counts are all zero would never leave its loading
    // look.
    Model::StudyMetadata metadata;
    const qint64 loading = rowRevision(metadata);
    metadata.computedAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const qint64 computed = rowRevision(metadata);
    EXPECT_NE(computed, loading);
    for (auto change : std::initializer_list<std::function<void(Model::StudyMetadata&)>>{
             [](Model::StudyMetadata& m) { m.mainLineCount = 12; },
             [](Model::StudyMetadata& m) { m.variationCount = 1; },
             [](Model::StudyMetadata& m) { m.firstMovesPreview = "1. e4"; }}) {
        // Each change starts again from the same computed metadata, so a field left out of the
        // revision can't hide behind another one that moved.
        Model::StudyMetadata changed = metadata;
        change(changed);
        EXPECT_NE(rowRevision(changed), computed);
    }
    // Same id, later date: the key must differ so that work begun for the old contents isn't taken
    // for work on the new ones.
    StudyEntry later = a;
    later.modifiedAt = a.modifiedAt.addSecs(5);
    EXPECT_NE(metadataTaskKey(a), metadataTaskKey(later));
}

TEST(StudyTableRowsTest, RowTextsCountsAndEmptyStates) {
    // French uses the singular for 0 as well as 1, hence "0 variante" but "2 variantes". The last
    // column says whether the look carries a variation count of its own, which it does from one
    // variation up.
    const struct {
        int moves, variations;
        QString text;
        bool branchLine;
    } cases[] = {
        {12, 0, "12 coups · 0 variante", false},
        {12, 1, "12 coups · 1 variante", true},
        {12, 2, "12 coups · 2 variantes", true},
        {1, 0, "1 coup · 0 variante", false},
    };
    StudyEntry entry = study("Najdorf");
    for (const auto& c : cases) {
        Model::StudyMetadata metadata;
        metadata.mainLineCount = c.moves;
        metadata.variationCount = c.variations;
        // A computedAt equal to the study's own date is enough for the row to count as loaded.
        metadata.computedAt = entry.modifiedAt;
        const RowLook look = rowLook(entry, metadata, QString("Ouvertures / Sicilienne"));
        EXPECT_FALSE(look.loading);
        EXPECT_EQ(look.countsText, c.text);
        EXPECT_EQ(look.variations.has_value(), c.branchLine) << c.text.toStdString();
        EXPECT_TRUE(look.accessibleText.contains(c.text));
    }
    const RowLook loading = rowLook(entry, Model::StudyMetadata{}, std::nullopt);
    EXPECT_TRUE(loading.loading);
    // The accessible text joins title, colour and counts with commas. With no colour and no
    // metadata, the last two parts become their placeholder words.
    EXPECT_EQ(loading.accessibleText, "Najdorf, Couleur non définie, Chargement…");
    EXPECT_EQ(colorLabel(chess::Color::black).text, "Noirs");

    EXPECT_EQ(emptyTexts(Folder::all()).title, "Aucune étude");
    EXPECT_EQ(emptyTexts(Folder::all()).message,
              "Créez votre premier répertoire ou importez une étude Lichess.");
    // A random id will do, because the texts depend on the kind of place alone; no store is
    // consulted.
    EXPECT_EQ(emptyTexts(Folder::folder(QUuid::createUuid())).title, "Dossier vide");
    EXPECT_EQ(emptyTexts(Folder::orphan()).title, "Aucune étude orpheline");
    EXPECT_EQ(emptyTexts(Folder::orphan()).message, "Toutes vos études sont déjà rangées dans un dossier.");
}

// The row menus over a real store of three studies, actions run by hand.
class StudyRowMenuTest : public testing::Test {
  protected:
    void SetUp() override {
        // The default locale belongs to the whole process, so TearDown sets it back to C for the
        // tests that follow.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        StudiesStore& store = state.studiesStore();
        // Clears studies left by an earlier run, so that the store holds exactly the three written
        // below once it reloads.
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        for (const char* name : {"Najdorf", "Dragon", "Caro-Kann"})
            ASSERT_TRUE(writeFileAtomically(QDir(store.folder()).filePath(QString(name) + ".pgn"),
                                            QString("[Event \"%1\"]\n\n1. e4 c5 *\n").arg(name).toUtf8()));
        store.reload();
        model.setAlertRunner([this](const Model::AlertRequest& request) {
            alerts << request.message;
            return Model::AlertAnswer{};
        });
    }
    void TearDown() override {
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
        QLocale::setDefault(QLocale::c());
    }
    // Looks the study up in the store at each call and returns a copy, so a caller sees the date,
    // folder and colour as they are after the last action. An entry kept from before wouldn't
    // change.
    StudyEntry entryOf(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    Menu menuOf(const QString& title) { return studyRowMenu(entryOf(title), state, model, actions); }

    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    // Built from the state's store, settings and drill state, and used in turn by the actions
    // below. The declaration order matters: members are destroyed in reverse, so both go before
    // the state they work on.
    Model model{state.studiesStore(), state.settings(), state.studiesStore().drillState()};
    MyStudiesBrowserActions actions{state, model};
    QStringList alerts;
};

TEST_F(StudyRowMenuTest, TheSelectionDecidesBetweenTheTwoMenus) {
    const QStringList single{"Ouvrir",
                             "—",
                             "Réviser cette ouverture",
                             "Voir les statistiques",
                             "—",
                             "Côté joué",
                             "—",
                             "Exporter cette étude…",
                             "—",
                             "Déplacer vers",
                             "—",
                             "Supprimer"};
    EXPECT_EQ(titles(menuOf("Najdorf")), single) << "nothing selected";
    model.setSelectedStudyIDs({entryOf("Najdorf").id});
    EXPECT_EQ(titles(menuOf("Najdorf")), single) << "the only selected study";
    // Two studies are selected but the clicked one isn't among them, so the menu acts on the
    // clicked row alone.
    model.setSelectedStudyIDs({entryOf("Dragon").id, entryOf("Caro-Kann").id});
    EXPECT_EQ(titles(menuOf("Najdorf")), single) << "outside the selection";

    model.setSelectedStudyIDs({entryOf("Najdorf").id, entryOf("Dragon").id, entryOf("Caro-Kann").id});
    const Menu multi = menuOf("Dragon");
    EXPECT_EQ(titles(multi), (QStringList{"3 études sélectionnées", "—", "Déplacer la sélection vers", "—",
                                          "Exporter la sélection (3)…", "Créer un paquet…", "—",
                                          "Supprimer la sélection (3)"}));
    EXPECT_FALSE(multi[0].enabled);
    EXPECT_TRUE(multi.back().destructive);

    // The question is declined, so the three studies stay selected and the next line gets the
    // multiple menu again.
    multi.back().action();
    EXPECT_EQ(alerts, QStringList{"Supprimer 3 études ?"});
    // The first child is "Aucun dossier". The studies are in no folder already, and the selection
    // is emptied all the same.
    find(menuOf("Dragon"), "Déplacer la sélection vers").children[0].action();
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty()) << "a move empties the selection";
}

TEST_F(StudyRowMenuTest, FolderSubmenusListPathsInNaturalOrder) {
    const Menu bare = find(menuOf("Najdorf"), "Déplacer vers").children;
    EXPECT_EQ(titles(bare), QStringList{"Aucun dossier"}) << "no separator without folders";

    StudiesStore& store = state.studiesStore();
    // Created before "Dossier 2", and also first in plain character order since '1' sorts before
    // '2'. Only a comparison that reads 10 and 2 as numbers gives the expected list.
    const QUuid ten = store.createFolder("Dossier 10", std::nullopt).id;
    const QUuid two = store.createFolder("Dossier 2", std::nullopt).id;
    const QUuid sub = store.createFolder("Sous", ten).id;
    // Puts the study in the nested folder, so that there is a current folder for the check on
    // marks below.
    store.moveStudy(sub, entryOf("Najdorf").id);
    const Menu folders = find(menuOf("Najdorf"), "Déplacer vers").children;
    EXPECT_EQ(titles(folders),
              (QStringList{"Aucun dossier", "—", "Dossier 2", "Dossier 10", "Dossier 10 / Sous"}));
    for (const MenuEntry& entry : folders)
        EXPECT_FALSE(entry.checkable) << "the current folder has no mark";

    // Index 2 is "Dossier 2", after "Aucun dossier" and the separator. The list is a copy taken
    // earlier, and its action still works on the live store.
    folders[2].action();
    EXPECT_EQ(entryOf("Najdorf").folderID, two);
    find(menuOf("Najdorf"), "Déplacer vers").children[0].action();
    EXPECT_FALSE(entryOf("Najdorf").folderID.has_value());
}

TEST_F(StudyRowMenuTest, PlayedSideRewritesTheHeaderAndIsCheckedNextTime) {
    const auto checked = [&] {
        QStringList out;
        // A range-for keeps only the outer temporary alive, not the menu it points into.
        const auto menu = menuOf("Dragon");
        for (const MenuEntry& entry : find(menu, "Côté joué").children)
            if (entry.checked)
                out << entry.title;
        return out;
    };
    // Reads the file from disk rather than the entry, to prove that the header itself was
    // rewritten.
    const auto file = [&] {
        QFile in(entryOf("Dragon").fileURL);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QString::fromUtf8(in.readAll());
    };
    EXPECT_EQ(titles(find(menuOf("Dragon"), "Côté joué").children),
              (QStringList{"Blancs", "Noirs", "Auto (détection)"}));
    EXPECT_EQ(checked(), QStringList{"Auto (détection)"});

    const QDateTime before = entryOf("Dragon").modifiedAt;
    // Children are White, Black and automatic in that order, so 1 writes Black, 2 takes the header
    // out and 0 would write White.
    find(menuOf("Dragon"), "Côté joué").children[1].action();
    EXPECT_TRUE(file().contains("[StudyColor \"Black\"]"));
    EXPECT_EQ(checked(), QStringList{"Noirs"});
    // Not strictly greater, since two writes close together can carry the same timestamp.
    EXPECT_GE(entryOf("Dragon").modifiedAt, before) << "the row redraws from its new date";

    find(menuOf("Dragon"), "Côté joué").children[2].action();
    EXPECT_FALSE(file().contains("StudyColor"));
    EXPECT_EQ(checked(), QStringList{"Auto (détection)"});

    // A file gone: ignored, the colour stays.
    ASSERT_TRUE(QFile::remove(entryOf("Dragon").fileURL));
    find(menuOf("Dragon"), "Côté joué").children[0].action();
    EXPECT_EQ(entryOf("Dragon").studyColor, std::nullopt);
    EXPECT_FALSE(state.ui().errorMessage().has_value());
}

TEST_F(StudyRowMenuTest, SingleStudyActionsReachTheirOwners) {
    find(menuOf("Caro-Kann"), "Voir les statistiques").action();
    EXPECT_TRUE(state.ui().showRepertoireStats());
    ASSERT_TRUE(state.ui().repertoireStatsEntry().has_value());
    EXPECT_EQ(state.ui().repertoireStatsEntry()->id, entryOf("Caro-Kann").id);

    // Declined by the alert runner, so Caro-Kann is still there to be opened below.
    find(menuOf("Caro-Kann"), "Supprimer").action();
    EXPECT_EQ(alerts, QStringList{"Supprimer l'étude « Caro-Kann » ?"});

    // Compared with a count taken just before, so sessions already open don't matter.
    const auto before = state.sessionsStore().sessions().size();
    find(menuOf("Caro-Kann"), "Ouvrir").action();
    EXPECT_EQ(state.sessionsStore().sessions().size(), before + 1);
    find(menuOf("Najdorf"), "Réviser cette ouverture").action();
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_TRUE(state.sessionsStore().focusedSession()->training());
}

} // namespace
} // namespace corvane
