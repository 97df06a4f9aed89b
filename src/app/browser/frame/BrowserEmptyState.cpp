/*
 * Decides what an empty games list says and offers. emptyState() reduces the inputs to one state
 * by tests in a fixed order, where the first match wins. The symbol, title and plain message are
 * then looked up in a constant table by that state, while the longer emptyStateMessage() and
 * emptyStateActions() read the inputs again to add an error detail or to choose and enable
 * buttons. Pass them the same inputs that gave the state, or the texts and buttons may not fit it.
 * Nothing is kept between calls.
 */
#include "app/browser/frame/BrowserEmptyState.h"

#include <iterator>

namespace corvane {

namespace {

// One row of the table below. The symbol stays a plain literal and becomes a QString on each
// lookup in emptyStateSymbol().
struct Content {
    const char* symbol;
    QString title;
    QString message;
};

// The reference points into a function-local static, built on the first call and kept until the
// program ends, so callers may hold it. The enumerator's integer value is the row index:
// emptyFolder is 1 and gives the "folder" row.
const Content& content(BrowserEmptyState state) {
    // In the order of the enumeration.
    static const Content table[] = {
        {"person.crop.circle.badge.plus", QStringLiteral("Aucun compte en ligne actif"),
         QStringLiteral("Cochez un compte dans le menu Comptes, ou connectez-en un nouveau.")},
        {"folder", QStringLiteral("Ce dossier est vide"),
         QStringLiteral("Faites glisser des parties depuis la liste vers ce dossier, dans la "
                        "barre latérale, pour les y ranger.")},
        {"tag", QStringLiteral("Ce tag n'est sur aucune partie"),
         QStringLiteral("Faites glisser des parties sur ce tag, dans la barre latérale, pour "
                        "le leur appliquer.")},
        {"checkmark.circle", QStringLiteral("Tout est rangé"),
         QStringLiteral("Toutes vos parties locales sont dans un dossier.")},
        {"gearshape.2", QStringLiteral("Aucune partie ne correspond à cette vue"),
         QStringLiteral("Les critères de cette vue ne retiennent aucune partie. Ouvrez "
                        "« Modifier… » pour les élargir.")},
        {"line.3.horizontal.decrease.circle", QStringLiteral("Aucune partie ne correspond"),
         QStringLiteral("Vos filtres actuels ne laissent passer aucune partie. "
                        "Réinitialisez pour voir tout ce que ce lieu contient.")},
        {"arrow.down.circle", QStringLiteral("Aucune partie chargée"),
         QStringLiteral("Les comptes cochés n'ont rien renvoyé pour l'instant. "
                        "Rafraîchissez, ou remontez le temps avec « Charger plus ».")},
        {"tray", QStringLiteral("Bibliothèque vide"),
         QStringLiteral("Importez un PGN ou connectez un compte en ligne pour commencer.")},
        {"square.grid.3x3.topleft.filled", QStringLiteral("Cette position n'apparaît nulle part"),
         QStringLiteral("Ni dans vos parties, ni dans vos études — transpositions "
                        "comprises. Depuis n'importe quel échiquier, clic droit → "
                        "« Rechercher cette position », ou modifiez la position "
                        "ci-dessus.")},
        {"clock.arrow.circlepath", QStringLiteral("Index en cours de construction…"),
         QStringLiteral("Corvane reconstruit son index de positions. Le résultat "
                        "s'affichera tout seul dès qu'il sera prêt — quelques secondes.")},
        {"wifi.slash", QStringLiteral("Pas de connexion réseau"),
         QStringLiteral("Les parties locales restent accessibles, les comptes en ligne sont en "
                        "pause.")},
        {"exclamationmark.triangle", QStringLiteral("Impossible de charger les parties en ligne"),
         QStringLiteral("Le service n'a pas rendu les parties. Rafraîchissez pour réessayer.")},
    };
    // onlineLoadFailed is the last enumerator, with value 11, so the table must have 12 rows. This
    // catches a missing or surplus row but not two swapped ones, which would show the wrong texts.
    // A new enumerator goes before onlineLoadFailed, or this line must name the new last one.
    static_assert(std::size(table) == int(BrowserEmptyState::onlineLoadFailed) + 1);
    return table[int(state)];
}

} // namespace

QString emptyStateSymbol(BrowserEmptyState state) {
    return QString::fromLatin1(content(state).symbol);
}

QString emptyStateTitle(BrowserEmptyState state) {
    return content(state).title;
}

QString emptyStateMessage(BrowserEmptyState state) {
    return content(state).message;
}

// Only the two failure states use the error detail: onlineLoadFailed is replaced by it, offline
// has it added on a new line.
QString emptyStateMessage(BrowserEmptyState state, const EmptyStateInputs& inputs) {
    if (inputs.onlineErrorDetail.isEmpty())
        return emptyStateMessage(state);
    if (state == BrowserEmptyState::onlineLoadFailed)
        return inputs.onlineErrorDetail;
    // No service answered: which accounts that leaves out, and how each failed.
    if (state == BrowserEmptyState::offline)
        return emptyStateMessage(state) + u'\n' + inputs.onlineErrorDetail;
    // A detail can be present in another state too: filters are tested before load failures, so a
    // failed load under active filters ends here with the plain filteredOut sentence.
    return emptyStateMessage(state);
}

BrowserEmptyState emptyState(const EmptyStateInputs& in) {
    using Kind = BrowserPlace::Kind;
    // Comes before the filter test: with no active account, resetting filters would bring nothing
    // back, so the user is sent to connect one.
    if (in.place == Kind::online && !in.hasActiveAccount)
        return BrowserEmptyState::noActiveAccount;
    // Also ahead of the filters, since a search without library games is not empty because of
    // them. With targets found, the position place goes on to the filter test like the others.
    if (in.place == Kind::position && !in.hasPositionTargets) {
        if (in.libraryIndexBuilding)
            return BrowserEmptyState::indexBuilding;
        // Nothing found is only final once the studies' index is settled too.
        return in.studiesIndexReady && !in.studiesIndexBuilding ? BrowserEmptyState::positionNotFound
                                                                : BrowserEmptyState::indexBuilding;
    }
    if (in.hasActiveFilters || in.hasExternalPrefilter)
        return BrowserEmptyState::filteredOut;
    // An empty list because the accounts could not be reached is not an empty history.
    const auto onlineFailure = [&in](BrowserEmptyState otherwise) {
        // Only the online and all places pass through here. onlineUnreachable counts only together
        // with onlineLoadFailed; alone it changes nothing, and the state given as argument is
        // returned.
        if (!in.onlineLoadFailed)
            return otherwise;
        return in.onlineUnreachable ? BrowserEmptyState::offline : BrowserEmptyState::onlineLoadFailed;
    };
    switch (in.place) {
    case Kind::online:
        return onlineFailure(BrowserEmptyState::noOnlineGames);
    case Kind::folder:
        return BrowserEmptyState::emptyFolder;
    case Kind::tag:
        return BrowserEmptyState::untaggedTag;
    case Kind::smartFolder:
        return BrowserEmptyState::emptySavedView;
    // Reached only when the search did find library games and no filter is active, yet the list
    // has no row.
    case Kind::position:
        return BrowserEmptyState::positionNotFound;
    // The failure is asked about first, so that a library whose accounts did not load is not
    // announced as empty.
    case Kind::all:
        return onlineFailure(BrowserEmptyState::emptyLibrary);
    case Kind::library:
        return BrowserEmptyState::emptyLibrary;
    case Kind::libraryRoot:
        return BrowserEmptyState::allFiled;
    }
    // The switch has no default, which lets the compiler warn about a Kind left out; this return
    // serves a value that no case names.
    return BrowserEmptyState::emptyLibrary;
}

QList<EmptyStateAction> emptyStateActions(BrowserEmptyState state, const EmptyStateInputs& in) {
    using A = EmptyStateAction::Kind;
    // Prominent where it is the only way out, plain in the saved view's list, where editing the
    // criteria comes first.
    const auto allGames = [](bool prominent) {
        return EmptyStateAction{A::showAllGames, QStringLiteral("Toutes les parties"), prominent, true};
    };
    switch (state) {
    case BrowserEmptyState::noActiveAccount:
    case BrowserEmptyState::emptyLibrary:
        return {{A::connectAccount, QStringLiteral("Connecter un compte"), true, true},
                {A::consultPseudo, QStringLiteral("Consulter un pseudo (session)…"), false, true},
                {A::importPGN, QStringLiteral("Importer un PGN"), false, true}};
    case BrowserEmptyState::emptyFolder:
    case BrowserEmptyState::untaggedTag:
    case BrowserEmptyState::allFiled:
        return {allGames(true)};
    case BrowserEmptyState::emptySavedView: {
        QList<EmptyStateAction> actions;
        // emptyState() gives this state only for a smart folder, but state and inputs arrive
        // separately; for another place there is no view to edit and only the way back to all
        // games is offered.
        if (in.place == BrowserPlace::Kind::smartFolder)
            actions << EmptyStateAction{A::editSavedView, QStringLiteral("Modifier les critères…"), true,
                                        true};
        actions << allGames(false);
        return actions;
    }
    case BrowserEmptyState::filteredOut: {
        QList<EmptyStateAction> actions;
        if (in.hasActiveFilters)
            actions << EmptyStateAction{A::resetFilters, QStringLiteral("Réinitialiser les filtres"), true,
                                        true};
        // The second test keeps the list from being empty when neither flag is set. With filters
        // only, there is just the reset; with the prefilter only, just this button, prominent;
        // with both, the reset is prominent and this one follows it as plain.
        if (in.hasExternalPrefilter || !in.hasActiveFilters)
            actions << EmptyStateAction{A::clearStatisticsFilter,
                                        QStringLiteral("Effacer le filtre des Statistiques"),
                                        !in.hasActiveFilters, true};
        return actions;
    }
    case BrowserEmptyState::noOnlineGames: {
        // While a load runs or the network is away, the buttons stay visible but disabled.
        const bool enabled = !in.isLoading && in.isOnline;
        QList<EmptyStateAction> actions{{A::refreshOnline, QStringLiteral("Rafraîchir"), true, enabled}};
        if (!in.reachedEndOfOnlineHistory)
            actions << EmptyStateAction{A::loadMore, QStringLiteral("Charger plus"), false, enabled};
        return actions;
    }
    // Enabling depends on isOnline, not on the state: offline comes from onlineUnreachable, so
    // with isOnline true and no load running the user can retry.
    case BrowserEmptyState::offline:
    case BrowserEmptyState::onlineLoadFailed:
        return {{A::refreshOnline, QStringLiteral("Rafraîchir"), true, !in.isLoading && in.isOnline}};
    case BrowserEmptyState::positionNotFound:
        // The second button has the same title as showAllGames but another kind, so handlers must
        // go by the kind and not by the text.
        return {{A::editPosition, QStringLiteral("Modifier la position…"), true, true},
                {A::leavePositionSearch, QStringLiteral("Toutes les parties"), false, true}};
    case BrowserEmptyState::indexBuilding:
        return {};
    }
    return {};
}

} // namespace corvane
