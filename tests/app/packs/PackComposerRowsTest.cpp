/*
 * Checks the sheet that picks studies, exercises and games for a pack: its wording, its rows and
 * the pixels they paint. The first tests run the text functions over tables of cases without any
 * window. The others use a fixture that builds the sheet over a small fixed library, drives it
 * with clicks, pointer moves and search text, then compares model roles, hover state, tooltips and
 * grabbed pixels. The fixture owns the search timer and the tooltips it lends to the sheet, so a
 * search can be applied by hand without waiting. Items, folders and tags are named by small
 * numbers, which become ids in one shared number space.
 */
#include "app/packs/PackComposerRows.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/TagColorValues.h"
#include "app/packs/PackComposerSheet.h"
#include "core/settings/Settings.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Writes the number into the first field and keeps the rest fixed, so equal numbers give equal ids
// wherever they are used: id(1) is 00000001-0000-4000-8000-000000000000.
QUuid id(uint n) {
    return QUuid(n, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
}

// The file path is made from the number alone, and nothing is written to it here.
StudyEntry entry(uint n, const QString& title, std::optional<QUuid> folder = std::nullopt,
                 std::optional<chess::Color> side = std::nullopt, QList<QUuid> tags = {}) {
    return StudyEntry(id(n), title, QStringLiteral("/tmp/%1.pgn").arg(n), {}, folder, tags, side);
}

// Only the players, the result and the platform vary; rating, date and opening are the same for
// all games, so a difference between rows comes from those arguments.
LibraryGame game(uint n, const QString& white, const QString& black, const QString& result,
                 std::optional<QString> platform = std::nullopt) {
    return LibraryGame(id(n), std::nullopt, {}, white, black, 2100, std::nullopt, std::nullopt, result,
                       QDateTime(QDate(2024, 3, 9), QTime(12, 0)), "B90", "Sicilienne, variante Najdorf",
                       std::nullopt, std::nullopt, platform, std::nullopt, QString(), {}, std::nullopt);
}

Tag tag(uint n, const QString& name, std::optional<QString> color = std::nullopt) {
    return Tag{id(n), name, color, {}};
}

QColor blend(const QColor& over, double alpha, const QColor& under) {
    const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

// Allows 2 steps per channel, since the painter's rounding may differ from blend(). The label
// tells which sample failed, as one test takes many.
void expectNear(const QColor& actual, const QColor& expected, const char* what) {
    EXPECT_NEAR(actual.red(), expected.red(), 2) << what << " " << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 2) << what << " " << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), 2) << what << " " << actual.name().toStdString();
}

TEST(PackComposerTexts, PlaceHelpTexts) {
    using N = PackComposerNature;
    struct Case {
        int taken, total;
        N nature;
        QString check, open;
    };
    // The wording depends on how much is taken: nothing gives a plain offer, a part adds the
    // number already in the pack, everything turns it into a removal. The 0 of 0 case matters:
    // taken equals total there, yet an empty place must not offer a removal.
    const std::vector<Case> cases{
        {0, 0, N::studies, "Prendre les 0 études de « X »", "Voir les études de « X »"},
        {3, 10, N::studies, "Prendre les 10 études de « X » (déjà dans le paquet : 3)",
         "Voir les études de « X »"},
        {10, 10, N::studies, "Retirer du paquet les 10 études de « X »", "Voir les études de « X »"},
        {0, 4, N::exercises, "Prendre les 4 exercices de « X »", "Voir les exercices de « X »"},
        {4, 4, N::exercises, "Retirer du paquet les 4 exercices de « X »", "Voir les exercices de « X »"},
        {1, 2, N::games, "Prendre les 2 parties de « X » (déjà dans le paquet : 1)",
         "Voir les parties de « X »"},
        {2, 2, N::games, "Retirer du paquet les 2 parties de « X »", "Voir les parties de « X »"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackComposerTexts::placeCheckHelp(c.taken, c.total, "X", c.nature), c.check);
        EXPECT_EQ(PackComposerTexts::placeOpenHelp("X", c.nature), c.open);
    }
    // A folder's name is the user's text, placeholders included.
    EXPECT_EQ(PackComposerTexts::placeCheckHelp(1, 2, "%1 et %2", N::studies),
              "Prendre les 2 études de « %1 et %2 » (déjà dans le paquet : 1)");
    // With nothing taken only the total is shown; otherwise it is taken/total. Thousands are
    // grouped with U+202F, the narrow no-break space, so a number never breaks across lines.
    EXPECT_EQ(PackComposerTexts::placeCountText(0, 12), "12");
    EXPECT_EQ(PackComposerTexts::placeCountText(3, 12), "3/12");
    EXPECT_EQ(PackComposerTexts::placeCountText(1200, 20000), QStringLiteral("1\u202F200/20\u202F000"));
}

TEST(PackComposerTexts, TextsByNature) {
    using N = PackComposerNature;
    struct Case {
        N nature;
        QString header, checkHint, openHint, placeholder, noMatch, emptyLibrary;
    };
    const std::vector<Case> cases{
        {N::studies, "DOSSIERS", "La case prend tout le dossier.", "Le nom ouvre le dossier à droite.",
         "Rechercher une étude…", "Aucune étude ne correspond à la recherche.",
         "Aucune étude dans votre bibliothèque."},
        {N::exercises, "LOTS", "La case prend tout le lot.", "Le nom ouvre le lot à droite.",
         "Rechercher un exercice…", "Aucun exercice ne correspond à la recherche.",
         "Aucun exercice dans votre bibliothèque."},
        {N::games, "DOSSIERS", "La case prend tout le dossier.", "Le nom ouvre le dossier à droite.",
         "Rechercher un joueur, une ouverture…", "Aucune partie ne correspond à la recherche.",
         "Aucune partie dans votre bibliothèque."},
    };
    // The flag of placeHint picks the hint for the box when true and for the name when false. The
    // flag of emptyText tells a search without matches from a library without items.
    for (const Case& c : cases) {
        EXPECT_EQ(PackComposerTexts::placesHeader(c.nature), c.header);
        EXPECT_EQ(PackComposerTexts::placeHint(c.nature, true), c.checkHint);
        EXPECT_EQ(PackComposerTexts::placeHint(c.nature, false), c.openHint);
        EXPECT_EQ(PackComposerTexts::searchPlaceholder(c.nature), c.placeholder);
        EXPECT_EQ(PackComposerTexts::emptyText(c.nature, true), c.noMatch);
        EXPECT_EQ(PackComposerTexts::emptyText(c.nature, false), c.emptyLibrary);
    }
}

TEST(PackComposerTexts, TagDotsShowTheFirstThreeInFileBrowserOrder) {
    struct Case {
        QStringList names;
        QStringList shown;
        int overflow;
        QString help;
    };
    // The order ignores case and compares digits by value: b, A, c10, c9, d becomes A, b, c9, c10,
    // d. Three are shown, the overflow is 5 - 3 = 2, and the help still names all five.
    const std::vector<Case> cases{
        {{"b", "A", "c10", "c9", "d"}, {"A", "b", "c9"}, 2, "A · b · c9 · c10 · d"},
        {{"c", "b", "a"}, {"a", "b", "c"}, 0, "a · b · c"},
        {{}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        // Tags go in as the case lists them, with ids counted from 1, so any sorting seen below is
        // done by tagDots.
        std::vector<Tag> tags;
        for (const QString& name : c.names)
            tags.push_back(tag(uint(tags.size() + 1), name));
        const auto dots = PackComposerTexts::tagDots(tags);
        QStringList shown;
        for (const Tag& t : dots.shown)
            shown << t.name;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dots.overflow, c.overflow);
        EXPECT_EQ(dots.help, c.help);
    }
}

TEST(PackComposerTexts, StudyLines) {
    EXPECT_EQ(PackComposerTexts::studySideHelp(chess::Color::white), "Répertoire des Blancs");
    EXPECT_EQ(PackComposerTexts::studySideHelp(chess::Color::black), "Répertoire des Noirs");
    EXPECT_EQ(PackComposerTexts::studySideHelp(std::nullopt), "");
    EXPECT_EQ(PackComposerTexts::studySummaryHelp(12, 0), "12 coups · 0 variantes");
    // The flag says whether the button would untick; both texts stress that it acts on the listed
    // items only, unlike the box of a place.
    EXPECT_EQ(PackComposerTexts::bulkHelp(false), "Cocher seulement ce que la liste affiche");
    EXPECT_EQ(PackComposerTexts::bulkHelp(true), "Décocher seulement ce que la liste affiche");

    struct Case {
        std::optional<PackComposerStudyMeta> meta;
        bool summary;
        QString french, english;
    };
    // A study without metadata, or with zero counts and no moves, has no summary, but one known
    // move is enough even when the counts are zero. A line may start with Black: from move 12 it
    // opens with "12..." and the next White move takes 13. French changes piece letters, also
    // after a promotion sign, and leaves castling alone.
    const std::vector<Case> cases{
        {std::nullopt, false, "", ""},
        {PackComposerStudyMeta{12, 0, {"e4", "e5"}}, true, "1. e4 e5", "1. e4 e5"},
        {PackComposerStudyMeta{0, 0, {}}, false, "", ""},
        {PackComposerStudyMeta{0, 0, {"d4"}}, true, "1. d4", "1. d4"},
        {PackComposerStudyMeta{2, 1, {"Nf6", "Qd2"}, chess::Color::black, 12}, true, "12... Cf6 13. Dd2",
         "12... Nf6 13. Qd2"},
        {PackComposerStudyMeta{4, 0, {"Nc6", "Ne2", "O-O", "exd8=Q+"}}, true, "1. Cc6 Ce2 2. O-O exd8=D+",
         "1. Nc6 Ne2 2. O-O exd8=Q+"},
    };
    for (const Case& c : cases) {
        const PackComposerItem::Study study{"Étude", std::nullopt, c.meta};
        EXPECT_EQ(PackComposerTexts::showsStudySummary(study), c.summary);
        EXPECT_EQ(PackComposerTexts::firstMovesText(study, NotationStyle::Style::french), c.french);
        EXPECT_EQ(PackComposerTexts::firstMovesText(study, NotationStyle::Style::english), c.english);
    }
}

// Holds what a sheet borrows, the tooltips and the timer, next to the sample library. A test keeps
// its sheet in a local pointer, so the sheet is gone before the fixture's members are.
class PackComposerViewTest : public ::testing::Test {
  protected:
    // Folder numbers start at 100 and tag numbers at 201, clear of the items, because id() would
    // otherwise give two things the same id.
    const QUuid openings = id(100), endgames = id(101);

    // Runs before each test body, once the members exist. The colour checks compare with the light
    // palette, so a test that wants the dark one sets it before calling make().
    void SetUp() override { Settings::shared().setValue(Appearance::settingKey, "light"); }

    // The counts matter to the tests: ten studies in one folder, one in another and two in none
    // make 13. Adding a study here changes texts such as "10/13" and the expected row counts.
    PackComposerInputs library() const {
        PackComposerInputs in;
        for (uint n = 1; n <= 10; ++n)
            in.studies.push_back(entry(n, QStringLiteral("Étude %1").arg(n), openings));
        // The only study on Black's side, used for the contrast of the black dot.
        in.studies.push_back(entry(20, "Finale de tours", endgames, chess::Color::black));
        // Carries all the optional parts of a study row, a side, five tags and a summary, while
        // study 22 has none of them. The layout test compares the two.
        in.studies.push_back(entry(21, "Partie espagnole", std::nullopt, chess::Color::white,
                                   {id(201), id(202), id(203), id(204), id(205)}));
        in.studies.push_back(entry(22, "Sans camp"));
        in.studyMetas.insert(id(21), PackComposerStudyMeta{12, 0, {"e4", "e5"}});
        in.exercises = {entry(30, "Mat en deux", id(102))};
        // A Black win, a draw and an unfinished game: only the first has a winner to mark.
        in.games = {game(40, "Anna", "Boris", "0-1", "https://lichess.org/abcdefgh"),
                    game(41, "Carl", "", "1/2-1/2"), game(42, "Dora", "Emil", "*")};
        in.folderNames = {{openings, "Ouvertures"}, {endgames, "Finales"}, {id(102), "Mats"}};
        return in;
    }

    QHash<QUuid, Tag> tags() const {
        QHash<QUuid, Tag> table;
        // Covers a known colour, a name that is no colour and no colour at all. The names are out
        // of order on purpose, so that sorted dots differ from the order of the ids.
        for (const Tag& t : {tag(201, "b", "red"), tag(202, "A", "nocolour"), tag(203, "c10"),
                             tag(204, "c9", "green"), tag(205, "d")})
            table.insert(t.id, t);
        return table;
    }

    // The tooltips and the timer are passed by address and stay the fixture's, so they have to
    // outlive the returned sheet.
    std::unique_ptr<PackComposerSheet> make(PackComposerInputs in) {
        auto sheet = std::make_unique<PackComposerSheet>(std::move(in), tags(), nullptr, nullptr, &tooltips,
                                                         nullptr, nullptr, &timer);
        WindowAppearance::attach(sheet.get(), &Settings::shared());
        // A fixed size keeps the geometry the same between tests. It is too low to count on the
        // last studies being in sight, which is why some tests scroll first.
        sheet->resize(940, 680);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }

    void search(PackComposerSheet& sheet, const QString& text) {
        // Changing the text arms the timer. Stopping it and invoking its timeout by name applies
        // the search within this call and leaves no second run pending; the signal is private to
        // QTimer, so it cannot simply be emitted from here.
        sheet.searchField()->setText(text);
        timer.stop();
        QMetaObject::invokeMethod(&timer, "timeout");
    }

    // Finds a place by its displayed text. A missing one is recorded as a failure and gives an
    // invalid index, but the test goes on.
    static QModelIndex placeRow(PackComposerSheet& sheet, const QString& name) {
        auto* model = sheet.placesModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data().toString() == name)
                return model->index(row);
        ADD_FAILURE() << "no place " << name.toStdString();
        return {};
    }

    // Looks up by id, since titles need not be unique and a search or a change of nature alters
    // which rows are listed. An item filtered out counts as missing.
    static QModelIndex itemRow(PackComposerSheet& sheet, const QUuid& itemID) {
        auto* model = sheet.itemsModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data(PackComposerItemsModel::idRole).toUuid() == itemID)
                return model->index(row);
        ADD_FAILURE() << "no row for the item";
        return {};
    }

    // Turns the list's cell into the rectangle the delegate works with. checkRect and nameRect
    // expect this result, not the raw visual rectangle.
    static QRect placeRect(PackComposerSheet& sheet, const QModelIndex& index) {
        return PackComposerPlaceDelegate::rowRect(sheet.placesList()->visualRect(index), index);
    }

    // An item view receives its mouse events on its viewport, so both the event and the position
    // belong to it. The real pointer does not move.
    static void moveOver(QListView* list, const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    }

    // The tooltip a hover at `at` shows, or none.
    static std::optional<QString> tooltipAt(QListView* list, const QPoint& at) {
        // hideText() fades the tip out over a while; the tip label hides at once.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("QTipLabel"))
                window->hide();
        // With earlier labels hidden above, a visible tip afterwards can only come from this
        // event. The position is in viewport coordinates, like the regions of the delegates.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        if (!QToolTip::isVisible())
            return std::nullopt;
        return QToolTip::text();
    }

    // Comes before the tooltips, which are built on the shared settings, and is therefore also
    // destroyed after them.
    test::ScopedSettings settings;
    AppTooltips tooltips{Settings::shared()};
    QTimer timer;
};

TEST_F(PackComposerViewTest, APlaceBoxTakesTheWholePlaceAndTellsWhatItWillDo) {
    auto sheet = make(library());
    // Watches the model for the rest of the test and aborts on an inconsistent answer or signal.
    // It is declared after the sheet, so it goes before the model does.
    QAbstractItemModelTester tester(sheet->placesModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Three of the ten studies in the folder, enough to put its box in the partial state.
    for (uint n : {1, 2, 3})
        sheet->setSelected(id(n), true);
    search(*sheet, "Étude 1"); // hides all but "Étude 1" and "Étude 10"
    const QModelIndex folder = placeRow(*sheet, "Ouvertures");
    // Asks the model again on each call, so the same index shows the new state after a click.
    const auto state = [&] {
        return PlaceCheckState(folder.data(PackComposerPlacesModel::placeStateRole).toInt());
    };
    EXPECT_EQ(PackComposerTexts::placeCheckSymbol(state()), "minus.square.fill");
    // Counts the whole folder, although the search leaves only two of its studies in the list.
    EXPECT_EQ(folder.data(PackComposerPlacesModel::countTextRole).toString(), "3/10");
    const QString take = "Prendre les 10 études de « Ouvertures » (déjà dans le paquet : 3)";
    EXPECT_EQ(folder.data(PackComposerPlacesModel::checkHelpRole).toString(), take);
    // The help of the box doubles as the accessible description, and further down that of the name
    // as the accessible text, so a screen reader gets what a hover shows.
    EXPECT_EQ(folder.data(Qt::AccessibleDescriptionRole).toString(), take);

    const QRect row = placeRect(*sheet, folder);
    EXPECT_EQ(tooltipAt(sheet->placesList(), PackComposerPlaceDelegate::checkRect(row).center()), take);
    EXPECT_EQ(tooltipAt(sheet->placesList(), PackComposerPlaceDelegate::nameRect(row).center()),
              "Voir les études de « Ouvertures »");
    EXPECT_EQ(folder.data(Qt::AccessibleTextRole).toString(), "Voir les études de « Ouvertures »");

    // A click on a partial box completes it, from 3 to 10, instead of emptying it, and takes the
    // eight studies hidden by the search as well.
    QTest::mouseClick(sheet->placesList()->viewport(), Qt::LeftButton, {},
                      PackComposerPlaceDelegate::checkRect(row).center());
    EXPECT_EQ(sheet->state().selection(PackComposerNature::studies).size(), 10u) << "hidden items too";
    EXPECT_EQ(state(), PlaceCheckState::all);
    EXPECT_EQ(folder.data(PackComposerPlacesModel::countTextRole).toString(), "10/10");
    EXPECT_EQ(folder.data(PackComposerPlacesModel::checkHelpRole).toString(),
              "Retirer du paquet les 10 études de « Ouvertures »");
    // The place for all studies counts the three outside the folder too, hence 10 of 13 and a box
    // that stays partial.
    EXPECT_EQ(placeRow(*sheet, "Toutes les études").data(PackComposerPlacesModel::countTextRole).toString(),
              "10/13");

    // The box is full now, so the same click removes all ten. Having nothing taken brings back the
    // bare total "10".
    QTest::mouseClick(sheet->placesList()->viewport(), Qt::LeftButton, {},
                      PackComposerPlaceDelegate::checkRect(row).center());
    EXPECT_TRUE(sheet->state().selection(PackComposerNature::studies).empty());
    EXPECT_EQ(folder.data(PackComposerPlacesModel::countTextRole).toString(), "10");

    // Help stays the rows' own while hover help is off.
    Settings::shared().setValue(AppTooltip::enabledKey, false);
    EXPECT_EQ(tooltipAt(sheet->placesList(), PackComposerPlaceDelegate::checkRect(row).center()),
              std::nullopt);
    EXPECT_EQ(folder.data(Qt::AccessibleDescriptionRole).toString(),
              "Prendre les 10 études de « Ouvertures »");

    // Exercises are grouped in lots, so the header and both hints must change their noun along
    // with the nature.
    sheet->setNature(PackComposerNature::exercises);
    EXPECT_EQ(sheet->placesHeader()->text(), "LOTS");
    EXPECT_EQ(sheet->placesHint(true)->text(), "La case prend tout le lot.");
    EXPECT_EQ(sheet->placesHint(false)->text(), "Le nom ouvre le lot à droite.");
}

TEST_F(PackComposerViewTest, TheHoverFollowsThePointerFromRowToRow) {
    auto sheet = make(library());
    QListView* list = sheet->placesList();
    const QModelIndex all = placeRow(*sheet, "Toutes les études");
    const QModelIndex folder = placeRow(*sheet, "Finales");
    const auto everything = PackComposerPlace::everything();
    const auto finales = PackComposerPlace::folder(endgames);

    // The pointer goes over the box, then another box, then a name. Hovering a box and hovering a
    // name are separate states, and at most one of them is set at a time.
    moveOver(list, PackComposerPlaceDelegate::checkRect(placeRect(*sheet, all)).center());
    EXPECT_EQ(sheet->state().hoveredCheckPlace(), everything);
    EXPECT_TRUE(all.data(PackComposerPlacesModel::checkHoveredRole).toBool());
    // Straight onto the next row's box: the new row keeps its highlight.
    moveOver(list, PackComposerPlaceDelegate::checkRect(placeRect(*sheet, folder)).center());
    EXPECT_EQ(sheet->state().hoveredCheckPlace(), finales);
    // The row left behind must lose its highlight even though no leave event was sent between the
    // two moves.
    EXPECT_FALSE(all.data(PackComposerPlacesModel::checkHoveredRole).toBool());
    moveOver(list, PackComposerPlaceDelegate::nameRect(placeRect(*sheet, folder)).center());
    EXPECT_FALSE(sheet->state().hoveredCheckPlace());
    EXPECT_EQ(sheet->state().hoveredNamePlace(), finales);
    // Leaving the list has to be reported by its own event, as no further move arrives to replace
    // the hovered row.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(sheet->state().hoveredNamePlace());
}

TEST_F(PackComposerViewTest, StudyRowsCarryTheirHelpAndAlignTheirTitles) {
    auto sheet = make(library());
    // The delegate that paints the rows also computes their regions, so the test measures the same
    // geometry. The cast is unchecked and relies on the sheet using this delegate for its items.
    auto* delegate = static_cast<PackComposerItemDelegate*>(sheet->itemList()->itemDelegate());
    QListView* list = sheet->itemList();
    const QModelIndex sided = itemRow(*sheet, id(21));
    const QModelIndex plain = itemRow(*sheet, id(22));
    list->scrollToBottom(); // both rows in sight
    // Lets the scroll settle before any rectangle is read: visual rectangles are relative to the
    // scroll position and would be out of date after it changes.
    QApplication::processEvents();
    const QRect sidedRow = list->visualRect(sided);
    const auto sidedRegions = delegate->regions(sidedRow, sided);
    const auto plainRegions = delegate->regions(list->visualRect(plain), plain);
    EXPECT_FALSE(sidedRegions.sideDot.isEmpty());
    EXPECT_TRUE(plainRegions.sideDot.isEmpty());
    // The row without a side still keeps the room for the dot, or titles would jump sideways from
    // one row to the next.
    EXPECT_EQ(sidedRegions.title.left(), plainRegions.title.left());
    EXPECT_TRUE(plainRegions.summary.isEmpty());

    // On screen: both titles' ink starts at one x, and the tag dots wear their colours, grey for an unknown
    // one.
    const QImage shot = sheet->grab().toImage();
    // The picture covers the whole sheet, so a point in the list is first mapped to it. Points and
    // pixels agree at a device pixel ratio of 1.
    const auto at = [&](const QPoint& p) { return shot.pixelColor(list->viewport()->mapTo(sheet.get(), p)); };
    // Scans column by column from the left and returns the first x holding a dark pixel, or -1
    // without any. The threshold of 128 supposes dark text on a light card.
    const auto inkStart = [&](const QRect& title) {
        for (int x = title.left(); x <= title.right(); ++x)
            for (int y = title.top(); y <= title.bottom(); ++y)
                if (at(QPoint(x, y)).lightness() < 128)
                    return x;
        return -1;
    };
    // The titles begin with different letters, whose strokes start at slightly different distances
    // from the origin, hence the 2 pixels of tolerance.
    EXPECT_NEAR(inkStart(sidedRegions.title), inkStart(plainRegions.title), 2);
    // The two samples, 3 and 13 pixels in, fall on the first two dots. These follow the sorted
    // names, so A comes first, grey because its colour is unknown, and b second, in red.
    const int dotY = sidedRegions.tags.center().y();
    expectNear(at(QPoint(sidedRegions.tags.left() + 3, dotY)), TagColors::color(TagColor::gray), "tag A");
    expectNear(at(QPoint(sidedRegions.tags.left() + 13, dotY)), TagColors::color(TagColor::red), "tag b");
    // White's side dot on the light card: its edge is darker than the card around it.
    const QRect side = sidedRegions.sideDot;
    // Starts from the highest lightness and keeps the lowest along the middle row, which catches
    // the edge wherever it falls. The card itself is sampled 3 pixels outside the dot.
    int darkest = 255;
    for (int x = side.left(); x <= side.right(); ++x)
        darkest = std::min(darkest, at(QPoint(x, side.center().y())).lightness());
    EXPECT_GE(at(QPoint(side.left() - 3, side.center().y())).lightness() - darkest, 40);

    EXPECT_EQ(tooltipAt(list, sidedRegions.sideDot.center()), "Répertoire des Blancs");
    EXPECT_EQ(tooltipAt(list, sidedRegions.summary.center()), "12 coups · 0 variantes");
    EXPECT_EQ(tooltipAt(list, sidedRegions.tags.center()), "A · b · c9 · c10 · d");
    EXPECT_EQ(tooltipAt(list, sidedRegions.title.center()), std::nullopt);
    // Switching hover help off silences the tooltip, while helpAt still answers: the setting is
    // applied by the caller, not by the delegate.
    Settings::shared().setValue(AppTooltip::enabledKey, false);
    EXPECT_EQ(tooltipAt(list, sidedRegions.sideDot.center()), std::nullopt);
    EXPECT_EQ(delegate->helpAt(sidedRow, sided, sidedRegions.sideDot.center()), "Répertoire des Blancs");
}

// Either side's dot stands out from its card at 3:1 at least, in both schemes:
// white's on a light card by its edge, black's on a dark one.
TEST_F(PackComposerViewTest, TheSideDotsShowOnTheirCardsInBothSchemes) {
    // A new sheet is built for each scheme, after the setting is written, so it opens in that
    // scheme.
    for (const char* raw : {"light", "dark"}) {
        Settings::shared().setValue(Appearance::settingKey, raw);
        auto sheet = make(library());
        auto* delegate = static_cast<PackComposerItemDelegate*>(sheet->itemList()->itemDelegate());
        QListView* list = sheet->itemList();
        list->scrollToBottom();
        QApplication::processEvents();
        const QImage shot = sheet->grab().toImage();
        EXPECT_TRUE(
            shot.save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/pack-composer-sides-%1.png").arg(raw)));
        // Study 21 has White's side and study 20 Black's. Both are near the end of the list, hence
        // the scroll above.
        for (const auto& [study, side] : {std::pair{id(21), "white"}, std::pair{id(20), "black"}}) {
            const QModelIndex row = itemRow(*sheet, study);
            const QRect dot = delegate->regions(list->visualRect(row), row).sideDot;
            ASSERT_FALSE(dot.isEmpty()) << side;
            // The dot's rectangle is relative to the list, but the picture shows the sheet, so
            // only its corner is moved and its size kept.
            const QRect onSheet(list->viewport()->mapTo(sheet.get(), dot.topLeft()), dot.size());
            // Sampled just outside the dot, so the contrast is measured against the colour really
            // painted there, which differs between schemes.
            const QColor card = shot.pixelColor(onSheet.left() - 3, onSheet.center().y());
            EXPECT_GE(test::inkContrast(shot, onSheet, card), 3.0) << raw << " " << side;
        }
    }
}

TEST_F(PackComposerViewTest, TheClearButtonShowsWhileThereIsTextAndEmptiesTheSearch) {
    auto sheet = make(library());
    QToolButton* clear = sheet->clearButton();
    EXPECT_FALSE(clear->isVisible());
    // The clickable area must be at least 24 by 24 pixels; the click near the corner further down
    // checks that this area responds as well.
    EXPECT_GE(clear->width(), 24);
    EXPECT_GE(clear->height(), 24);
    EXPECT_EQ(clear->accessibleName(), "Effacer la recherche");

    // Blanks are text to clear, yet filter nothing.
    search(*sheet, "  ");
    EXPECT_TRUE(clear->isVisible());
    // The query is trimmed before use, so two spaces filter nothing and the 13 studies stay, while
    // the button looks at the raw text.
    EXPECT_EQ(sheet->state().query(), "");
    EXPECT_EQ(sheet->itemsModel()->rowCount(), 13);

    search(*sheet, "zzz");
    EXPECT_EQ(sheet->emptyLabel()->text(), "Aucune étude ne correspond à la recherche.");
    // With an empty list the button for ticking what is shown would have nothing to act on, so it
    // hides and must return with the rows.
    EXPECT_FALSE(sheet->bulkButton()->isVisible()) << "nothing to tick";
    QTest::mouseClick(clear, Qt::LeftButton, {}, QPoint(1, 1)); // a corner hits it too
    EXPECT_EQ(sheet->searchField()->text(), "");
    EXPECT_FALSE(clear->isVisible());
    // Clearing goes through the same delayed search as typing, so the timer is fired by hand, as
    // in search().
    timer.stop();
    QMetaObject::invokeMethod(&timer, "timeout");
    EXPECT_EQ(sheet->itemsModel()->rowCount(), 13);
    EXPECT_TRUE(sheet->bulkButton()->isVisible());
    EXPECT_EQ(sheet->bulkButton()->accessibleName(), "Cocher seulement ce que la liste affiche");
}

TEST_F(PackComposerViewTest, PixelsFollowTheLightPalette) {
    auto sheet = make(library());
    const QColor accent = colorFromHex(Palette::accent.light);
    const QColor background = colorFromHex(Palette::background.light);
    const QColor places = colorFromHex(Palette::backgroundAlt.light);
    // One chosen study puts a selected card and an ordinary one in the same picture, and makes its
    // folder partial before the toggle below.
    sheet->setSelected(id(1), true);
    QApplication::processEvents();

    QListView* list = sheet->itemList();
    auto* delegate = static_cast<PackComposerItemDelegate*>(list->itemDelegate());
    // The whole sheet: a lone list would be grabbed on the window colour, not on its column's.
    const auto pixel = [&](QListView* view, const QPoint& at) {
        // Grabs the sheet anew on each call, so later hovers and toggles are seen. The picture
        // taken below stays as it was and serves only the titles.
        return sheet->grab().toImage().pixelColor(view->viewport()->mapTo(sheet.get(), at));
    };
    const QImage shot = sheet->grab().toImage();
    // The darkest pixel stands for the text colour, because the smoothed edges of the letters are
    // mixed with the lighter card. This works on a light scheme only.
    const auto darkest = [&](const QRect& r) {
        QColor best = Qt::white;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor c = shot.pixelColor(list->viewport()->mapTo(sheet.get(), QPoint(x, y)));
                    c.lightness() < best.lightness())
                    best = c;
        return best;
    };
    const QModelIndex chosen = itemRow(*sheet, id(1));
    const QModelIndex other = itemRow(*sheet, id(2));
    const QRect chosenTitle = delegate->regions(list->visualRect(chosen), chosen).title;
    const QRect otherTitle = delegate->regions(list->visualRect(other), other).title;
    // Samples 20 pixels past the title, where the card has no text. The selected card is the
    // accent at 0.14 over the page background, the other one a plain raised surface.
    expectNear(pixel(list, QPoint(chosenTitle.right() + 20, list->visualRect(chosen).center().y())),
               blend(accent, 0.14, background), "selected card");
    expectNear(pixel(list, QPoint(otherTitle.right() + 20, list->visualRect(other).center().y())),
               colorFromHex(Palette::surfaceRaised.light), "card");
    expectNear(darkest(chosenTitle), colorFromHex(Palette::textTitle.light), "selected title");
    expectNear(darkest(otherTitle), colorFromHex(Palette::textPrimary.light), "title");

    // Boxes: partial then full, at rest and under the pointer.
    const QModelIndex all = placeRow(*sheet, "Toutes les études");
    const QModelIndex folder = placeRow(*sheet, "Ouvertures");
    // The folder already has one study taken, so toggling completes it to ten. The place for all
    // studies then stands at 10 of 13, which gives one full and one partial box to compare.
    sheet->togglePlace(folder.row());
    QListView* placesList = sheet->placesList();
    const auto boxPixel = [&](const QModelIndex& index) {
        // Three pixels in from the left edge, at mid-height, the sample shows the fill of the box
        // and not the symbol in its middle.
        const QRect box = PackComposerPlaceDelegate::checkRect(placeRect(*sheet, index));
        return pixel(placesList, QPoint(box.left() + 3, box.center().y()));
    };
    // At rest the accent covers the column at 0.14 for a partial box and 0.26 for a full one.
    // Hovering adds 0.08 to either, giving 0.22 and 0.34.
    expectNear(boxPixel(all), blend(accent, 0.14, places), "partial box");
    expectNear(boxPixel(folder), blend(accent, 0.26, places), "full box");
    moveOver(placesList, PackComposerPlaceDelegate::checkRect(placeRect(*sheet, all)).center());
    expectNear(boxPixel(all), blend(accent, 0.22, places), "hovered partial box");
    moveOver(placesList, PackComposerPlaceDelegate::checkRect(placeRect(*sheet, folder)).center());
    expectNear(boxPixel(folder), blend(accent, 0.34, places), "hovered full box");
    // The pointer has moved to the folder's box, so this one must be back at its resting fill.
    expectNear(boxPixel(all), blend(accent, 0.14, places), "partial box left");
}

TEST_F(PackComposerViewTest, GameRowsDrawTheWinnersDotOnly) {
    auto sheet = make(library());
    sheet->setNature(PackComposerNature::games);
    QApplication::processEvents();
    QListView* list = sheet->itemList();
    auto* delegate = static_cast<PackComposerItemDelegate*>(list->itemDelegate());
    // Only the viewport is grabbed here, so the delegate's rectangles index the picture directly,
    // without mapping.
    const QImage image = list->viewport()->grab().toImage();
    const QModelIndex blackWin = itemRow(*sheet, id(40));
    // Game 40 ended 0-1, so the dot belongs to Black and is painted in Black's side colour.
    const QRect dot = delegate->regions(list->visualRect(blackWin), blackWin).winnerDot;
    ASSERT_FALSE(dot.isEmpty());
    expectNear(image.pixelColor(dot.left() + 3, dot.top() + 3), Palette::sideBlack, "black dot");
    // Game 41 is a draw and 42 has the result "*", unfinished. Neither has a winner, so the region
    // stays empty.
    for (const uint draw : {41u, 42u}) {
        const QModelIndex index = itemRow(*sheet, id(draw));
        EXPECT_TRUE(delegate->regions(list->visualRect(index), index).winnerDot.isEmpty());
    }
}

// Not a check of pixels: the pictures are looked at.
TEST_F(PackComposerViewTest, Screenshots) {
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    // Creates the folder if needed; a save into a missing one would fail.
    QDir().mkpath(shots);
    for (const char* appearance : {"light", "dark"}) {
        Settings::shared().setValue(Appearance::settingKey, appearance);
        auto sheet = make(library());
        // Study 1 makes its folder's box partial, and study 21 shows a selected row with side,
        // tags and summary.
        for (uint n : {1, 21})
            sheet->setSelected(id(n), true);
        // Puts the pointer on an empty box, so the picture shows unticked, partial and hovered
        // boxes together.
        moveOver(
            sheet->placesList(),
            PackComposerPlaceDelegate::checkRect(placeRect(*sheet, placeRow(*sheet, "Finales"))).center());
        QApplication::processEvents();
        EXPECT_TRUE(
            sheet->grab().save(QStringLiteral("%1/pack-composer-studies-%2.png").arg(shots, appearance)));
        // Matches study 21, "Partie espagnole", so the picture shows a filtered list.
        search(*sheet, "Partie");
        QApplication::processEvents();
        EXPECT_TRUE(
            sheet->grab().save(QStringLiteral("%1/pack-composer-search-%2.png").arg(shots, appearance)));
        sheet->setNature(PackComposerNature::games);
        // Empties the search after the switch, so that the earlier word does not filter the games.
        search(*sheet, "");
        sheet->setSelected(id(40), true);
        QApplication::processEvents();
        EXPECT_TRUE(
            sheet->grab().save(QStringLiteral("%1/pack-composer-games-%2.png").arg(shots, appearance)));
        // A word found in no game, so the picture shows the message for a search without matches.
        search(*sheet, "introuvable");
        QApplication::processEvents();
        EXPECT_TRUE(
            sheet->grab().save(QStringLiteral("%1/pack-composer-nomatch-%2.png").arg(shots, appearance)));
    }
}

} // namespace
} // namespace corvane
