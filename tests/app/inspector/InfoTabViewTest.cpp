/*
 * Checks how a game's tags become rows of label and value, first through the static rules and then
 * in a live view. The view test attaches a document, edits its tags and detaches it, letting the
 * event loop run after the first two steps before it reads the rows.
 */
#include "app/inspector/InfoTabView.h"
#include "core/model/GameDocument.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

namespace corvane {
namespace {

TEST(InfoTabRules, FormattedTimeControl) {
    // An empty shown value means the time control gets no row.
    struct Case {
        std::optional<QString> value;
        std::optional<QString> shown;
    };
    // The base is in seconds and shown in minutes when it divides evenly: 600 gives 10, while 90
    // stays 90s. A missing or unreadable increment counts as 0. Text whose base cannot be read as
    // a number, including one too large, is returned unchanged.
    const Case cases[] = {
        {"600+5", "10+5"},   {"180+2", "3+2"},   {"90+0", "90s+0"},
        {"300", "5+0"},      {"600+", "10+0"},   {"0+1", "0+1"},
        {"-60+2", "-1+2"},   {"600+x", "10+0"},  {"1/259200", "1/259200"},
        {"?", "?"},          {"+", "+"},         {"99999999999999999999+1", "99999999999999999999+1"},
        {"-", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoTabView::formattedTimeControl(c.value), c.shown)
            << c.value.value_or("(none)").toStdString();
}

TEST(InfoTabRules, RowsFollowTheTags) {
    using Row = InfoTabView::Row;
    GameTags tags;
    tags.white = QStringLiteral("Carlsen");
    tags.black = QStringLiteral("Nepo");
    tags.other = {{"WhiteElo", "2850"}, {"BlackElo", ""}, {"TimeControl", "-"}};
    // An empty rating adds no brackets, a dash as time control adds no row, and an unset result
    // reads as an asterisk.
    EXPECT_EQ(InfoTabView::headerRows(tags),
              (std::vector<Row>{{"Blancs", "Carlsen (2850)"}, {"Noirs", "Nepo"}, {"Résultat", "*"}}));

    // Set but empty, the event still gets a row, whereas the unset one above got none. An empty
    // ECO or opening is dropped, which leaves five rows further down.
    tags.event = QString();
    tags.date = QStringLiteral("2024.??.??");
    tags.result = GameResult::draw;
    tags.other = {
        {"TimeControl", "180+2"}, {"ECO", "B90"}, {"Opening", "Sicilian Defense: Najdorf Variation"}};
    EXPECT_EQ(InfoTabView::headerRows(tags),
              (std::vector<Row>{{"Blancs", "Carlsen"},
                                {"Noirs", "Nepo"},
                                {"Résultat", "1/2-1/2"},
                                {"Cadence", "3+2"},
                                {"Événement", ""},
                                {"Date", "2024.??.??"},
                                {"ECO", "B90"},
                                {"Ouverture", "Sicilian Defense: Najdorf Variation"}}));
    tags.other = {{"ECO", ""}, {"Opening", ""}};
    EXPECT_EQ(InfoTabView::headerRows(tags).size(), 5u);
    EXPECT_EQ(
        InfoTabView::engineRows(),
        (std::vector<Row>{{"Moteur", "Stockfish d20"}, {"Profondeur", "12 (batch) / 24+ (enrichissement)"}}));
}

TEST(InfoTabView, ShowsTheTagsAsPlainTextAndFollowsEdits) {
    test::ScopedSettings scoped;
    InfoTabView view;
    view.resize(300, 400);
    view.show();
    EXPECT_TRUE(view.emptyLabel().isVisible());
    EXPECT_EQ(view.emptyLabel().text(), QStringLiteral("Aucune partie chargée"));
    EXPECT_TRUE(view.shownRows().empty());

    GameTags tags;
    tags.white = QStringLiteral("<b>X</b>");
    // Eighty wide letters cannot fit a 300-pixel view, which forces the ellipsis checked below.
    tags.other = {{"Opening", QString(80, QLatin1Char('W'))}};
    GameDocument document(chess::Position::standard(), tags);
    view.setDocument(&document);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.emptyLabel().isVisible());
    const auto rows = view.shownRows();
    // Blancs, Noirs, Résultat, Ouverture, then Moteur and Profondeur.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].first->width(), InfoTabView::labelPixelWidth(&view));
    EXPECT_EQ(rows[0].second->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0].second->text(), QStringLiteral("<b>X</b>"));
    // Too long for the row: cut with an ellipsis on one line.
    EXPECT_TRUE(rows[3].second->text().endsWith(QStringLiteral("…")));
    EXPECT_LE(rows[3].second->width(), 300 - InfoTabView::labelPixelWidth(&view));
    EXPECT_EQ(rows[4].second->text(), QStringLiteral("Stockfish d20"));

    GameTags edited = tags;
    edited.event = QStringLiteral("Open de Paris");
    // The edit goes to the document alone; the view must pick it up and gain the event row, going
    // from six to seven.
    document.setTags(edited);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownRows().size(), 7u);

    // Takes effect at once, without a turn of the event loop. The document is declared after the
    // view and so destroyed before it, and by then the view has been detached.
    view.setDocument(nullptr);
    EXPECT_TRUE(view.emptyLabel().isVisible());
    EXPECT_TRUE(view.shownRows().empty());
}

} // namespace
} // namespace corvane
