/*
 * Drives the section through its public parts: a state goes in with setState, and the tests read
 * back the visible page, the header, the list rows and the height. Mouse input goes the other way
 * and comes out as signals for folding, dragging, opening or adding a game. The section doesn't
 * store a dragged height itself here; the fixture passes it back through setStoredHeight. Tooltips
 * depend on the shared settings, which the tests switch on and off while the section is alive.
 */
#include "app/browser/positionsearch/PositionOnlineSection.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/widgets/BrowserDivider.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

namespace corvane::test {
namespace {

using Answer = OnlinePositionGames::Kind;

// With the defaults, a game has no ratings and no winner, which the rows show as "A – B" and
// "½-½".
ExplorerGameRef gameRef(const QString& id, std::optional<std::int64_t> whiteRating = {},
                        std::optional<std::int64_t> blackRating = {}, std::optional<QString> winner = {}) {
    ExplorerGameRef game;
    game.id = id;
    game.uci = "g1f3";
    game.white = {QStringLiteral("A"), whiteRating};
    game.black = {QStringLiteral("B"), blackRating};
    game.winner = winner;
    return game;
}

// The number is padded to four digits, so withGames(12) gives game0000 to game0011: distinct ids
// of eight letters and digits, which the section accepts as fetchable.
PositionOnlineState withGames(int count) {
    OnlinePositionGames games{Answer::games, {}};
    for (int i = 0; i < count; ++i)
        games.hits.push_back(
            {LichessExplorerDB::lichess, gameRef(QStringLiteral("game%1").arg(i, 4, 10, QChar('0')))});
    return PositionOnlineState::ready(games);
}

// The section alone, shown at a browser's width.
class PositionOnlineSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        section.resize(900, 400);
        section.show();
        // Visibility, row rectangles and mouse events need a window that is really on screen; the
        // assertion stops the test if it never gets there.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
        // As the browser does: a dragged height is stored, then shown.
        QObject::connect(&section, &PositionOnlineSection::heightDragged,
                         [this](double height) { section.setStoredHeight(height); });
    }
    // Drags the grip from its middle by dy pixels. Negative is upwards and makes the section
    // taller, as it grows from its top edge.
    void drag(int dy) {
        PanelResizeHandle* grip = section.handle();
        const QPoint middle = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, {}, middle);
        QTest::mouseMove(grip, middle + QPoint(0, dy));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, middle + QPoint(0, dy));
    }
    // The darkest colour painted in the row's players column: the text's own ink.
    QColor playersInk(int row) {
        // Cuts 68 pixels from the left and 200 from the right of the row, so that ink from the
        // other columns isn't measured.
        const QRect rect = section.list()->visualRect(section.model()->index(row));
        const QImage image =
            section.list()->viewport()->grab(rect.adjusted(12 + 48 + 8, 0, -200, 0)).toImage();
        // On a light background the blended pixels at the edges of letters are lighter than the
        // text colour, so the darkest pixel is the colour itself. A blank area would give white.
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.lightness() < darkest.lightness())
                    darkest = c;
        return darkest;
    }

    // Members are destroyed in reverse order: the section goes first, while the tooltips it points
    // to and the settings are still there.
    ScopedSettings settings;
    AppTooltips tooltips{Settings::shared()};
    PositionOnlineSection section{&tooltips};
};

TEST_F(PositionOnlineSectionTest, ContentAndHeaderFollowTheLookup) {
    using Content = PositionOnlineContent::Kind;
    // An empty count means the header's label must be hidden, and message is compared only on the
    // message page. Idle shares the loading text but has no spinner, and a cancelled lookup reads
    // like a failed one.
    const struct {
        const char* name;
        PositionOnlineState state;
        Content content;
        QString message;
        std::optional<QString> count;
        bool spinner;
    } cases[] = {
        {"idle", PositionOnlineState::idle(), Content::message, PositionOnlineTexts::loading, {}, false},
        {"loading", PositionOnlineState::loading(), Content::message, PositionOnlineTexts::loading, {}, true},
        {"failed",
         PositionOnlineState::ready({Answer::failed, {}}),
         Content::message,
         PositionOnlineTexts::failed,
         {},
         false},
        {"cancelled",
         PositionOnlineState::ready({Answer::cancelled, {}}),
         Content::message,
         PositionOnlineTexts::failed,
         {},
         false},
        {"empty",
         PositionOnlineState::ready({Answer::empty, {}}),
         Content::message,
         PositionOnlineTexts::empty,
         {},
         false},
        {"needsToken",
         PositionOnlineState::ready({Answer::needsToken, {}}),
         Content::tokenHint,
         {},
         {},
         false},
        {"12 games", withGames(12), Content::games, {}, QStringLiteral("12 parties"), false},
    };
    // The same section goes through both passes, so each state must also clear what the last one
    // left. The collapsed pass starts at idle right after the 12 games: rows must fall back to 0
    // and the count must disappear.
    for (bool expanded : {true, false}) {
        section.setExpanded(expanded);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (expanded ? " expanded" : " collapsed"));
            section.setState(c.state);
            EXPECT_EQ(section.content()->isVisible(), expanded);
            EXPECT_EQ(section.handle()->isVisible(), expanded);
            // The divider takes the place of the content and its grip when folded, so exactly one
            // of grip and divider shows.
            EXPECT_EQ(section.divider()->isVisible(), !expanded);
            // Ties the order of the stacked pages to the values of the Kind enum: reordering one
            // without the other breaks this.
            EXPECT_EQ(section.content()->currentIndex(), int(c.content));
            if (c.content == Content::message) {
                EXPECT_EQ(section.messageLabel()->text(), c.message);
            }
            EXPECT_EQ(section.model()->rowCount(), c.content == Content::games ? 12 : 0);
            // Folded, the header still tells the count and the lookup running.
            EXPECT_EQ(section.header()->countLabel()->isVisible(), c.count.has_value());
            if (c.count) {
                EXPECT_EQ(section.header()->countLabel()->text(), *c.count);
            }
            EXPECT_EQ(section.header()->spinner()->isVisible(), c.spinner);
            // Checked apart from visibility, so that a hidden spinner can't go on animating.
            EXPECT_EQ(section.header()->spinner()->isTurning(), c.spinner);
            // The spinner's holder keeps its size even while the spinner is hidden.
            EXPECT_EQ(section.header()->spinner()->parentWidget()->size(), QSize(14, 14));
        }
    }
    EXPECT_EQ(section.tokenHintLabel()->text(),
              QStringLiteral("Configurez un token API Lichess dans les Réglages (Ctrl+,) pour utiliser "
                             "l'explorateur Lichess.\nC'est gratuit et instantané."));
    EXPECT_EQ(section.connectButton()->text(), QStringLiteral("Connecter Lichess"));

    // The header is one button: a click anywhere on it folds or unfolds.
    int toggles = 0;
    QObject::connect(&section, &PositionOnlineSection::expandToggled, [&toggles] { ++toggles; });
    // 200 pixels right of the centre is still inside the 900-pixel header, well away from its
    // middle.
    QTest::mouseClick(section.header(), Qt::LeftButton, {},
                      section.header()->rect().center() + QPoint(200, 0));
    EXPECT_EQ(toggles, 1);
}

TEST_F(PositionOnlineSectionTest, TheHeightIsHeldBetween80And600AndNeverMoreThanNeeded) {
    // At 20 pixels a row (two rows need 40), 30 rows need 600, so the content itself doesn't limit
    // the drags below.
    section.setState(withGames(30));
    EXPECT_EQ(section.contentHeight(), 148) << "first launch";
    EXPECT_EQ(section.content()->height(), 148);
    // Starting from 148: up 300 gives 448; down 200 would give -52 and is held at 80; up 1000
    // would give 1148 and is held at 600.
    const struct {
        int dy;
        int height;
    } drags[] = {{-300, 448}, {200, 80}, {-1000, 600}};
    for (const auto& d : drags) {
        // Puts the start back to 148, since the previous drag has stored its own result.
        section.setStoredHeight(148);
        drag(d.dy);
        EXPECT_EQ(section.contentHeight(), d.height) << d.dy;
        EXPECT_EQ(section.content()->height(), d.height) << d.dy;
    }
    // Two rows need 40: they take 40, whatever the stored height.
    section.setStoredHeight(600);
    // The need wins over the lower bound too: 40 is less than the minimum of 80.
    section.setState(withGames(2));
    EXPECT_EQ(section.contentHeight(), 40);
    EXPECT_EQ(section.content()->height(), 40);
    // A stored height outside the bounds is held in them.
    section.setState(withGames(40));
    for (auto [stored, shown] : {std::pair{10.0, 80}, {5000.0, 600}}) {
        section.setStoredHeight(stored);
        EXPECT_EQ(section.contentHeight(), shown);
    }
}

TEST_F(PositionOnlineSectionTest, RowsTellTheirGameAndOnlyFetchableOnesAct) {
    // One row per result: white wins, no winner, black wins. The first id contains a slash and
    // can't be fetched; the third lacks Black's rating, so only White's gets its parentheses.
    OnlinePositionGames games{
        Answer::games,
        {{LichessExplorerDB::masters, gameRef("ab/cd", 2750, 2760, QStringLiteral("white"))},
         {LichessExplorerDB::lichess, gameRef("abcd1234")},
         {LichessExplorerDB::masters, gameRef("Xy12AbCd", 2850, {}, QStringLiteral("black"))}}};
    // Only the second game gets a speed and a year; the others must give empty text for both.
    games.hits[1].game.speed = QStringLiteral("blitz");
    games.hits[1].game.year = 2023;
    section.setState(PositionOnlineState::ready(games));
    // Watches the model for breaches of the item model contract while the test runs. In Warning
    // mode it logs them and doesn't fail the test.
    QAbstractItemModelTester tester(section.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const struct {
        QString database;
        QString players;
        QString result;
        QString speed;
        QString year;
        bool fetchable;
    } rows[] = {
        {"Maîtres", "A (2750) – B (2760)", "1-0", "", "", false},
        {"Lichess", "A – B", "½-½", "Blitz", "2023", true},
        {"Maîtres", "A (2850) – B", "0-1", "", "", true},
    };
    PositionOnlineGamesModel& model = *section.model();
    ASSERT_EQ(model.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QModelIndex index = model.index(i);
        EXPECT_EQ(index.data(PositionOnlineGamesModel::databaseRole).toString(), rows[i].database);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), rows[i].players);
        EXPECT_EQ(index.data(PositionOnlineGamesModel::resultRole).toString(), rows[i].result);
        EXPECT_EQ(index.data(PositionOnlineGamesModel::speedRole).toString(), rows[i].speed);
        EXPECT_EQ(index.data(PositionOnlineGamesModel::yearRole).toString(), rows[i].year);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), rows[i].fetchable
                                                              ? PositionOnlineTexts::openTooltip
                                                              : PositionOnlineTexts::noIdentifierTooltip);
        // The text colour alone tells the two kinds of row apart: primary for a fetchable game,
        // tertiary for the other.
        EXPECT_EQ(playersInk(i), rows[i].fetchable ? Palette::textPrimary.resolve(section.list())
                                                   : Palette::textTertiary.resolve(section.list()));
    }

    // Both signals write to one list, so a single comparison checks which were sent, for which
    // game, in what order, and that nothing else came.
    QStringList asked;
    QObject::connect(&section, &PositionOnlineSection::openRequested,
                     [&asked](const OnlineGameHit& hit) { asked << "open " + hit.id(); });
    QObject::connect(&section, &PositionOnlineSection::addRequested,
                     [&asked](const OnlineGameHit& hit) { asked << "add " + hit.id(); });
    QListView* list = section.list();
    const auto centre = [&](int row) { return list->visualRect(model.index(row)).center(); };
    // A game with no usable id: neither a click nor a menu.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(section.rowMenu(model.index(0)), nullptr);
    // Emits the list's own signal to go through the section's handler as a right click would,
    // beyond the direct rowMenu call above.
    emit list->customContextMenuRequested(centre(0));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(asked.isEmpty());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
    // The id in a hit carries its database in front: "lichess/" and then the game's id.
    EXPECT_EQ(asked, QStringList{"open lichess/abcd1234"});
    // The caller owns the returned menu, hence the unique_ptr. Its actions are triggered without
    // opening it, so no popup blocks the test.
    std::unique_ptr<QMenu> menu(section.rowMenu(model.index(2)));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Ouvrir cette partie"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Ajouter à Mes parties"));
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(asked, (QStringList{"open lichess/abcd1234", "open masters/Xy12AbCd", "add masters/Xy12AbCd"}));
}

TEST_F(PositionOnlineSectionTest, TooltipsAreTheAccessibleNamesAndHideWhenTurnedOff) {
    EXPECT_EQ(section.header()->accessibleName(), PositionOnlineTexts::sectionTooltip);
    EXPECT_EQ(section.header()->toolTip(), PositionOnlineTexts::sectionTooltip);
    EXPECT_EQ(section.handle()->accessibleName(), QStringLiteral("Glisser pour redimensionner la section"));
    // The visible tooltip must go at once, while the accessible name stays for screen readers.
    Settings::shared().setValue(QLatin1String(AppTooltip::enabledKey), false);
    EXPECT_TRUE(section.header()->toolTip().isEmpty());
    EXPECT_EQ(section.header()->accessibleName(), PositionOnlineTexts::sectionTooltip);

    // A row's help: shown while on, nothing while off.
    section.setState(withGames(1));
    QListView* list = section.list();
    const QPoint point = list->visualRect(section.model()->index(0)).center();
    // Sends the tooltip event straight to the viewport, where the list handles it, so the test
    // needn't wait for the hover delay.
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &help);
    };
    // The setting is still off from above, so this first hover must show nothing.
    hover();
    EXPECT_FALSE(QToolTip::isVisible());
    Settings::shared().setValue(QLatin1String(AppTooltip::enabledKey), true);
    hover();
    EXPECT_EQ(QToolTip::text(), PositionOnlineTexts::openTooltip);
    // QToolTip is shared by the whole application, so the tip is hidden before another test can
    // see it.
    QToolTip::hideText();
}

} // namespace
} // namespace corvane::test
