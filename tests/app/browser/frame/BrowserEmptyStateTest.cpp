/*
 * Checks which message the browser shows in place of an empty game list, and which buttons come
 * with it. Inputs go through emptyState to give a state, and the state then gives a symbol, a
 * title, a sentence and a list of actions; the sentence and the actions can also depend on the
 * inputs. These are plain function calls on values, so the tests share nothing and build no
 * widget.
 */
#include "app/browser/frame/BrowserEmptyState.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = BrowserPlace::Kind;
using A = EmptyStateAction::Kind;

// The order of precedence is what matters here. A missing account wins over filters, and so does
// an index still being built for a position without targets. Filters in turn win over a failed
// online load, and the place's own message comes last.
TEST(BrowserEmptyStateTest, TheFirstTestThatAppliesChoosesTheState) {
    struct Case {
        const char* name;
        // Fields left out keep their defaults, and several cases rely on this: a bare position
        // counts as having both indexes settled, so studiesIndexReady must default to true.
        EmptyStateInputs in;
        // Comparing titles is enough to identify a state, because the next test requires them to
        // be distinct.
        QString title;
    };
    // Designated initialisers must follow the order in which EmptyStateInputs declares its fields;
    // a case written in another order does not compile.
    const Case cases[] = {
        {"online without an account, even filtered",
         {.place = Kind::online, .hasActiveFilters = true},
         QStringLiteral("Aucun compte en ligne actif")},
        {"position, library index building",
         {.place = Kind::position, .libraryIndexBuilding = true, .hasActiveFilters = true},
         QStringLiteral("Index en cours de construction…")},
        {"position, studies index not ready",
         {.place = Kind::position, .studiesIndexReady = false},
         QStringLiteral("Index en cours de construction…")},
        {"position, studies index rebuilding",
         {.place = Kind::position, .studiesIndexBuilding = true},
         QStringLiteral("Index en cours de construction…")},
        {"position, both indexes settled",
         {.place = Kind::position},
         QStringLiteral("Cette position n'apparaît nulle part")},
        {"position with targets, filtered",
         {.place = Kind::position, .hasPositionTargets = true, .hasActiveFilters = true},
         QStringLiteral("Aucune partie ne correspond")},
        {"position with targets",
         {.place = Kind::position, .hasPositionTargets = true},
         QStringLiteral("Cette position n'apparaît nulle part")},
        {"statistics filter alone",
         {.place = Kind::folder, .hasExternalPrefilter = true},
         QStringLiteral("Aucune partie ne correspond")},
        {"online, filtered",
         {.place = Kind::online, .hasActiveAccount = true, .hasActiveFilters = true},
         QStringLiteral("Aucune partie ne correspond")},
        {"online",
         {.place = Kind::online, .hasActiveAccount = true},
         QStringLiteral("Aucune partie chargée")},
        {"online, unreachable",
         {.place = Kind::online,
          .hasActiveAccount = true,
          .onlineLoadFailed = true,
          .onlineUnreachable = true},
         QStringLiteral("Pas de connexion réseau")},
        {"online, refused by its service",
         {.place = Kind::online, .hasActiveAccount = true, .onlineLoadFailed = true},
         QStringLiteral("Impossible de charger les parties en ligne")},
        {"online failure behind a filter",
         {.place = Kind::online,
          .hasActiveAccount = true,
          .hasActiveFilters = true,
          .onlineLoadFailed = true},
         QStringLiteral("Aucune partie ne correspond")},
        {"all, unreachable",
         {.place = Kind::all, .onlineLoadFailed = true, .onlineUnreachable = true},
         QStringLiteral("Pas de connexion réseau")},
        {"library ignores the online failure",
         {.place = Kind::library, .onlineLoadFailed = true, .onlineUnreachable = true},
         QStringLiteral("Bibliothèque vide")},
        {"folder", {.place = Kind::folder}, QStringLiteral("Ce dossier est vide")},
        {"tag", {.place = Kind::tag}, QStringLiteral("Ce tag n'est sur aucune partie")},
        {"saved view",
         {.place = Kind::smartFolder},
         QStringLiteral("Aucune partie ne correspond à cette vue")},
        {"all", {.place = Kind::all}, QStringLiteral("Bibliothèque vide")},
        {"library", {.place = Kind::library}, QStringLiteral("Bibliothèque vide")},
        {"library root", {.place = Kind::libraryRoot}, QStringLiteral("Tout est rangé")},
    };
    for (const Case& c : cases) {
        // The cases share one assertion, so the name is what tells a failing case from the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(emptyStateTitle(emptyState(c.in)), c.title);
    }
}

TEST(BrowserEmptyStateTest, EveryStateHasItsOwnSymbolTitleAndSentence) {
    QSet<QString> symbols, titles;
    // Relies on the states being numbered from 0 without gaps and on onlineLoadFailed being the
    // last one. A state added after it would be skipped here; one added before it changes the
    // expected 12.
    for (int i = 0; i <= int(BrowserEmptyState::onlineLoadFailed); ++i) {
        const auto state = BrowserEmptyState(i);
        symbols << emptyStateSymbol(state);
        titles << emptyStateTitle(state);
        EXPECT_FALSE(emptyStateMessage(state).isEmpty());
    }
    // A set drops duplicates: if two of the twelve states shared a symbol, the size would be 11.
    EXPECT_EQ(symbols.size(), 12);
    EXPECT_EQ(titles.size(), 12);
    EXPECT_EQ(emptyStateSymbol(BrowserEmptyState::emptyLibrary), "tray");
    EXPECT_EQ(emptyStateMessage(BrowserEmptyState::emptyLibrary),
              "Importez un PGN ou connectez un compte en ligne pour commencer.");
    // A refused load tells its own error, offline after the sentence; other states keep their sentence.
    const EmptyStateInputs failed{.onlineErrorDetail = QStringLiteral("Compte introuvable")};
    EXPECT_EQ(emptyStateMessage(BrowserEmptyState::onlineLoadFailed, failed), "Compte introuvable");
    EXPECT_EQ(
        emptyStateMessage(BrowserEmptyState::offline, failed),
        "Les parties locales restent accessibles, les comptes en ligne sont en pause.\nCompte introuvable");
    EXPECT_EQ(emptyStateMessage(BrowserEmptyState::emptyLibrary, failed),
              "Importez un PGN ou connectez un compte en ligne pour commencer.");
}

// The buttons as "title" for plain, "*title" for prominent, "title!" when disabled.
QStringList shown(BrowserEmptyState state, const EmptyStateInputs& in) {
    QStringList out;
    // The actions keep the order they are returned in, so comparing the lists also checks the
    // order of the buttons. The two marks are independent: a prominent button that is off reads
    // "*Rafraîchir!".
    for (const EmptyStateAction& a : emptyStateActions(state, in))
        out << (a.prominent ? QStringLiteral("*") : QString()) + a.title +
                   (a.enabled ? QString() : QStringLiteral("!"));
    return out;
}

TEST(BrowserEmptyStateTest, ButtonsPerStateWithProminenceAndEnabling) {
    using S = BrowserEmptyState;
    const QStringList accountButtons{"*Connecter un compte", "Consulter un pseudo (session)…",
                                     "Importer un PGN"};
    // Empty braces mean default inputs, which stand for being online with no load running.
    EXPECT_EQ(shown(S::emptyLibrary, {}), accountButtons);
    EXPECT_EQ(shown(S::noActiveAccount, {}), accountButtons);
    for (S s : {S::emptyFolder, S::untaggedTag, S::allFiled})
        EXPECT_EQ(shown(s, {}), QStringList{"*Toutes les parties"});
    EXPECT_EQ(shown(S::emptySavedView, {.place = Kind::smartFolder}),
              (QStringList{"*Modifier les critères…", "Toutes les parties"}));
    EXPECT_EQ(shown(S::positionNotFound, {}), (QStringList{"*Modifier la position…", "Toutes les parties"}));
    // No button at all while an index is being built.
    EXPECT_TRUE(shown(S::indexBuilding, {}).isEmpty());

    EXPECT_EQ(shown(S::filteredOut, {.hasActiveFilters = true}), QStringList{"*Réinitialiser les filtres"});
    // With both kinds of filter on, each gets its own button and only the first is prominent. When
    // the statistics filter is alone, as in the next check, its button takes the prominence.
    EXPECT_EQ(shown(S::filteredOut, {.hasActiveFilters = true, .hasExternalPrefilter = true}),
              (QStringList{"*Réinitialiser les filtres", "Effacer le filtre des Statistiques"}));
    EXPECT_EQ(shown(S::filteredOut, {.hasExternalPrefilter = true}),
              QStringList{"*Effacer le filtre des Statistiques"});

    EXPECT_EQ(shown(S::noOnlineGames, {}), (QStringList{"*Rafraîchir", "Charger plus"}));
    // Being offline or already loading turns both buttons off but leaves them in place.
    EXPECT_EQ(shown(S::noOnlineGames, {.isOnline = false}), (QStringList{"*Rafraîchir!", "Charger plus!"}));
    EXPECT_EQ(shown(S::noOnlineGames, {.isLoading = true}), (QStringList{"*Rafraîchir!", "Charger plus!"}));
    // At the end of the history the second button is left out, not disabled.
    EXPECT_EQ(shown(S::noOnlineGames, {.reachedEndOfOnlineHistory = true}), QStringList{"*Rafraîchir"});
    // These two states offer a refresh alone, off while a load is running. The first check uses
    // default inputs, so the offline state by itself does not turn the button off.
    for (S s : {S::offline, S::onlineLoadFailed}) {
        EXPECT_EQ(shown(s, {}), QStringList{"*Rafraîchir"});
        EXPECT_EQ(shown(s, {.isLoading = true}), QStringList{"*Rafraîchir!"});
    }
}

} // namespace
} // namespace corvane
