/*
 * Checks the text work behind the sidebar: tidying opening names, collecting the openings found in
 * a set of games, and wording the French messages shown after a drop. Collecting relies on the
 * cleaned names, so spellings that differ in move suffixes, spacing or case end up in one entry.
 * The tests are mostly tables of input and expected text, where neighbouring rows mark the two
 * sides of a rule.
 */
#include "core/library/SidebarActions.h"

#include <gtest/gtest.h>

using namespace corvane;
using SidebarActions::cleanOpeningName;
using SidebarActions::collectOpenings;

namespace {

// Only the code and the name matter to collectOpenings; the other values are constants or
// generated, and each game gets its own id.
LibraryGame opening(std::optional<QString> eco, std::optional<QString> name) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, "Ana", "Bo", std::nullopt, std::nullopt,
                       std::nullopt, "*", std::nullopt, std::move(eco), std::move(name), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, "1. e4 *", QDateTime::currentDateTimeUtc(),
                       std::nullopt);
}

TEST(SidebarActions, CleanOpeningNameDropsMovesFoldsSpaceAndCutsLongNames) {
    // One name sits exactly at the 60-character limit and one lies beyond it.
    const QString sixty = QString(60, u'a');
    const QString seventy = QString(70, u'b');
    // A move number starts the cut only after a space, so "Defense: 4.e3" is shortened and
    // "Defense:4.e3" is not. With no name in front of it, "1. e4" stays. A no-break space folds
    // like any other. The last row has 61 characters: 60 are kept and the ellipsis is added on
    // top.
    const struct {
        QString given;
        QString expected;
    } cases[] = {
        {"Queen's Gambit Declined 4. Bg5", "Queen's Gambit Declined"},
        {"Queen's Gambit Declined...", "Queen's Gambit Declined"},
        {"Sicilian Defense 2... d6 3. d4", "Sicilian Defense"},
        {"  French \t Defense:\n  Winawer  ", "French Defense: Winawer"},
        {"Nimzo-Indian Defense: 4.e3", "Nimzo-Indian Defense:"},
        {"Nimzo-Indian Defense:4.e3", "Nimzo-Indian Defense:4.e3"},
        {"Indian\u00a0Game", "Indian Game"},
        {" 1. e4", "1. e4"},
        {"", ""},
        {"   ", ""},
        {sixty, sixty},
        {seventy, QString(60, u'b') + u'…'},
        {QString(59, u'c') + "éé", QString(59, u'c') + "é…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanOpeningName(c.given), c.expected) << c.given.toStdString();
}

TEST(SidebarActions, CollectOpeningsMergesCleanedNamesAndSortsByCount) {
    // Three spellings of the Queen's Gambit merge into one entry. The games with an absent or
    // blank name are left out, even though one of them has a code, and the spaces around C42 are
    // trimmed.
    const auto entries = collectOpenings({
        opening(std::nullopt, "Queen's Gambit Declined 4. Bg5"),
        opening(" C42 ", "Petrov's Defense"),
        opening("D30", "queen's gambit declined..."),
        opening(std::nullopt, std::nullopt),
        opening("A00", "  "),
        opening("D35", "QUEEN'S GAMBIT DECLINED"),
    });
    // The order follows the counts, 3 before 1. D30 is kept over D35 because it is the first code
    // met for that name.
    ASSERT_EQ(entries.size(), 2);
    // The first spelling stays; the empty code takes the first one found.
    EXPECT_EQ(entries[0], (SmartFolderEditor::OpeningOption{"D30", "Queen's Gambit Declined", 3}));
    EXPECT_EQ(entries[1], (SmartFolderEditor::OpeningOption{"C42", "Petrov's Defense", 1}));
    EXPECT_TRUE(collectOpenings({}).isEmpty());
}

TEST(SidebarActions, DropMessagesCountGamesAndImports) {
    EXPECT_FALSE(SidebarActions::folderDropMessage(2, 0, "Tactique")) << "a plain move says nothing";
    // Each count picks its own singular or plural, as in "2 parties" with "1 importée". The target
    // "%1 et %2" must appear literally: filling placeholders one after another would replace the
    // markers inside the name.
    const struct {
        qsizetype games, imported;
        QString target, expected;
    } folders[] = {
        {2, 1, "Tactique", "2 parties rangées dans Tactique (1 importée)"},
        {1, 1, "la racine", "1 partie rangée dans la racine (1 importée)"},
        {3, 3, "%1 et %2", "3 parties rangées dans %1 et %2 (3 importées)"},
    };
    for (const auto& c : folders)
        EXPECT_EQ(SidebarActions::folderDropMessage(c.games, c.imported, c.target), c.expected);

    // Tagging gives a message even when nothing was imported; the bracketed part appears only with
    // imports. Zero takes the singular, as French does.
    const struct {
        qsizetype games, imported;
        QString tag, expected;
    } tags[] = {
        {3, 0, "Ouvertures", "Tag « Ouvertures » ajouté à 3 parties"},
        {1, 0, "Ouvertures", "Tag « Ouvertures » ajouté à 1 partie"},
        {0, 0, "", "Tag «  » ajouté à 0 partie"},
        {2, 2, "Finales", "Tag « Finales » ajouté à 2 parties (2 importées dans Mes parties)"},
        {3, 1, "%2", "Tag « %2 » ajouté à 3 parties (1 importée dans Mes parties)"},
    };
    for (const auto& c : tags)
        EXPECT_EQ(SidebarActions::tagDropMessage(c.tag, c.games, c.imported), c.expected);
}

} // namespace
