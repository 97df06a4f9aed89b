/*
 * Turns the position explorer's state into what its badge, source picker and item list show, and
 * carries out the choices made there. The picker functions read the model into a flat list of
 * lines, and choosing a line writes its key and value to the settings. Items are flattened from
 * one explorer row, and each keeps only its kind and its index in that row's matching list.
 * Activating an item or adding it to the library therefore needs the same row again, and the work
 * goes to callbacks that may be unset. The list model at the end exposes such items to a view as a
 * fixed snapshot.
 */
#include "app/explorer/ExplorerChoices.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/JsonCoding.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cstdio>

namespace corvane {

namespace ExplorerChoices {

// Names the narrowest choice that can still be resolved: the folder's path or the collection's
// name. It falls back to the source's general name when nothing is selected, the store is absent
// or the ID finds nothing.
QString sourceBadgeText(const PositionExplorerModel& model) {
    switch (model.source()) {
    case ExplorerSource::studies: {
        // An empty or malformed string gives a null QUuid, so it is treated like no folder chosen.
        const QUuid id(model.studyFolderIDString());
        StudiesStore* studies = model.services().studies;
        if (!id.isNull() && studies) {
            const QString path = studies->folderPath(id);
            if (!path.isEmpty())
                return path;
        }
        return QStringLiteral("Études");
    }
    case ExplorerSource::lichessMasters:
        return QStringLiteral("Maîtres");
    case ExplorerSource::lichessAllPlayers:
        return QStringLiteral("Lichess");
    case ExplorerSource::library:
        // The library case is handled after the switch, where both the collection's name and the
        // fallback are returned.
        break;
    }
    if (const std::optional<QUuid> id = model.selectedCollectionID(); id && model.services().library)
        if (const std::optional<GameFolder> folder = model.services().library->folderWithID(*id))
            return folder->name;
    return QStringLiteral("Bibliothèque");
}

QList<std::pair<QUuid, QString>> studyFolderOptions(const StudiesStore& studies) {
    QList<std::pair<QUuid, QString>> options;
    for (const StudyFolder& folder : studies.studyFolders())
        options.append({folder.id, studies.folderPath(folder.id)});
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares runs of digits by value, so 2 sorts before 10.
    collator.setNumericMode(true);
    // The sort is stable: folders whose paths compare equal keep the order the store gave them.
    std::stable_sort(options.begin(), options.end(), [&collator](const auto& a, const auto& b) {
        return compareAsFileBrowsers(collator, a.second, b.second) < 0;
    });
    return options;
}

// Builds the source section, then at most one more: folders for studies or collections for the
// library, and only if there is at least one to offer. Headers and separators have no key, while
// each choice carries the settings key and value that choose will write.
QList<PickerLine> pickerLines(const PositionExplorerModel& model) {
    using Kind = PickerLine::Kind;
    const QString sourceKey = QString::fromLatin1(PositionExplorerModel::sourceKey);
    QList<PickerLine> lines{PickerLine{Kind::header, QStringLiteral("SOURCE"), false, {}, {}}};
    // The raw setting is compared here, so a stored value that matches none of the sources leaves
    // every source line unmarked.
    const QString raw = model.sourceRaw();
    for (ExplorerSource source : ExplorerSources::all)
        lines.append(PickerLine{Kind::choice, ExplorerSources::label(source),
                                raw == ExplorerSources::rawValue(source), sourceKey,
                                ExplorerSources::rawValue(source)});

    const ExplorerSource source = model.source();
    if (StudiesStore* studies = model.services().studies;
        source == ExplorerSource::studies && studies && !studies->studyFolders().isEmpty()) {
        const QString key = QString::fromLatin1(PositionExplorerModel::studyFolderIDKey);
        const QString current = model.studyFolderIDString();
        lines.append(PickerLine{Kind::separator, {}, false, {}, {}});
        lines.append(PickerLine{Kind::header, QStringLiteral("DOSSIER"), false, {}, {}});
        // Choosing this line clears the folder filter, and it is marked as current when the model
        // has no folder ID.
        lines.append(
            PickerLine{Kind::choice, QStringLiteral("Toutes les études"), current.isEmpty(), key, QString()});
        for (const auto& [id, path] : studyFolderOptions(*studies)) {
            // The mark is a comparison of texts, not of IDs. It works because choose stores this
            // same text; writing the ID elsewhere with braces or in another case would lose the
            // mark.
            const QString text = json::uuidText(id);
            // The count covers the studies of the folder's tree, so a title reads like "Finales
            // (12)".
            const QString title =
                path + QStringLiteral(" (") + QString::number(studies->studiesInFolderTree(id).size()) + u')';
            lines.append(PickerLine{Kind::choice, title, current == text, key, text});
        }
    }
    if (GameLibrary* library = model.services().library;
        source == ExplorerSource::library && library && !library->folders().isEmpty()) {
        const QString key = QString::fromLatin1(PositionExplorerModel::collectionIDKey);
        const QString current = model.collectionIDString();
        lines.append(PickerLine{Kind::separator, {}, false, {}, {}});
        lines.append(PickerLine{Kind::header, QStringLiteral("COLLECTION"), false, {}, {}});
        lines.append(PickerLine{Kind::choice, QStringLiteral("Toutes les collections"), current.isEmpty(),
                                key, QString()});
        // Collections keep the library's own order, unlike the study folders, which are sorted by
        // path.
        for (const GameFolder& folder : library->folders()) {
            const QString text = json::uuidText(folder.id());
            const QString title = folder.name + QStringLiteral(" (") +
                                  QString::number(library->gameCountInFolder(folder.id())) + u')';
            lines.append(PickerLine{Kind::choice, title, current == text, key, text});
        }
    }
    return lines;
}

// Headers and separators are ignored, so a view may pass whichever line was clicked. Only the
// setting is written; the lines already built keep their old marks until pickerLines runs again.
void choose(Settings& settings, const PickerLine& line) {
    if (line.kind == PickerLine::Kind::choice && !line.key.isEmpty())
        settings.setValue(line.key, line.value);
}

// With 12345 games, rank 2 and a frequency of 34.6 the text is "12 345 parties · 2e coup le plus
// joué (35%)". Only rank 1 takes "1er".
QString openingStatsText(const OpeningStats& stats) {
    const QString total = QLocale(QLocale::French, QLocale::France).toString(qlonglong(stats.totalGames));
    const QString rank =
        stats.moveRank == 1 ? QStringLiteral("1er") : QString::number(stats.moveRank) + QLatin1Char('e');
    char frequency[64];
    // The frequency must already be a percentage, as nothing multiplies it: 34.6 prints 35, but
    // 0.346 would print 0. snprintf also keeps an extreme value within the buffer.
    std::snprintf(frequency, sizeof frequency, "%.0f", stats.moveFrequency);
    return total + QStringLiteral(" parties · ") + rank + QStringLiteral(" coup le plus joué (") +
           QString::fromLatin1(frequency) + QStringLiteral("%)");
}

} // namespace ExplorerChoices

namespace ExplorerItems {

// Library games come first, then studies, then online games, the last only for a Lichess source.
// The order matters to the view alone, because later lookups go by kind and index.
QList<ExplorerItem> itemsOf(const ExplorerRow& row, ExplorerSource source, const StudiesStore* studies) {
    using Kind = ExplorerItem::Kind;
    QList<ExplorerItem> items;
    items.reserve(row.sources.size() + row.studyEntries.size() + qsizetype(row.lichessGames.size()));
    for (int i = 0; i < row.sources.size(); ++i) {
        const MoveSource& s = row.sources.at(i);
        ExplorerItem item;
        item.kind = Kind::libraryGame;
        // The index counts within its own list, not among all items. With 2 library games and 3
        // studies, the fourth item is the study with index 1.
        item.index = i;
        // A source with a path was reached through a variation, so it gets the branch icon and a
        // tooltip; otherwise the tooltip stays empty.
        item.icon = s.path ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("arrow.right.circle");
        item.tooltip = s.path ? ExplorerItems::variationTooltip : QString();
        item.title = s.game.white + QStringLiteral(" – ") + s.game.black;
        item.detail = s.game.result;
        items.append(std::move(item));
    }
    for (int i = 0; i < row.studyEntries.size(); ++i) {
        const StudyEntry& entry = row.studyEntries.at(i);
        ExplorerItem item;
        item.kind = Kind::study;
        item.index = i;
        item.icon = QStringLiteral("book");
        item.title = entry.title;
        // Without a folder or a store the study is still listed, just with no detail.
        if (entry.folderID && studies)
            item.detail = studies->folderPath(entry.folderID);
        items.append(std::move(item));
    }
    if (!ExplorerSources::isLichess(source))
        return items;
    for (int i = 0; i < int(row.lichessGames.size()); ++i) {
        const ExplorerGameRef& game = row.lichessGames.at(std::size_t(i));
        ExplorerItem item;
        item.kind = Kind::lichessGame;
        item.index = i;
        item.icon = QStringLiteral("person.2");
        item.title = playersLine(game);
        item.detail = resultText(game);
        item.year = yearText(game).value_or(QString());
        // hitOf reads item.index, so the index has to be set before this call.
        const bool fetchable = hitOf(row, item, source).hasPGNSource();
        // A game whose PGN cannot be fetched stays visible but dimmed, with no click and no menu,
        // and its tooltip tells why.
        item.clickable = fetchable;
        item.hasMenu = fetchable;
        item.dimmed = !fetchable;
        item.tooltip = fetchable ? openOnlineTooltip : noIdentifierTooltip;
        items.append(std::move(item));
    }
    return items;
}

// Valid only for an online-game item of this same row, since its index is looked up in
// lichessGames. Any source other than the masters one maps to the general Lichess database.
OnlineGameHit hitOf(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source) {
    return {source == ExplorerSource::lichessMasters ? LichessExplorerDB::masters
                                                     : LichessExplorerDB::lichess,
            row.lichessGames.at(std::size_t(item.index))};
}

// The row must be the one the item was built from. An unset callback makes the click do nothing.
void activate(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source, const QString& fen,
              StudiesStore* studies, const ExplorerItemActions& actions) {
    switch (item.kind) {
    case ExplorerItem::Kind::libraryGame: {
        const MoveSource& s = row.sources.at(item.index);
        if (actions.openLibraryGame)
            actions.openLibraryGame(s.game, int(s.ply), s.path);
        return;
    }
    case ExplorerItem::Kind::study: {
        // Checked first so that the position index is not searched when nobody can open the
        // result.
        if (!actions.openStudy)
            return;
        const StudyEntry& entry = row.studyEntries.at(item.index);
        std::optional<std::pair<qint64, std::optional<QString>>> found;
        // The index is asked where this position and move occur in the study. If it is off or
        // finds nothing, the study still opens, but without a place to go to.
        if (studies && studies->positionIndex().isEnabled())
            found = studies->positionIndex().occurrence(fen, entry.id, row.san);
        if (found)
            actions.openStudy(entry, found->first, found->second);
        else
            actions.openStudy(entry, std::nullopt, std::nullopt);
        return;
    }
    case ExplorerItem::Kind::lichessGame: {
        const OnlineGameHit hit = hitOf(row, item, source);
        const std::optional<OnlineGamePGNSource> pgn = hit.pgnSource();
        if (!pgn)
            return;
        // A game with a web page opens there and the others go to openMastersGame. If there is a
        // page but no openGamePage, nothing happens; it does not fall through to the masters
        // callback.
        if (const std::optional<QString> page = pgn->webURL(actions.lichessSiteRoot)) {
            if (actions.openGamePage)
                actions.openGamePage(*page);
        } else if (actions.openMastersGame) {
            actions.openMastersGame(hit, *pgn);
        }
        return;
    }
    }
}

void addToLibrary(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source,
                  const ExplorerItemActions& actions) {
    // The kind is tested before hitOf, because the index of a library game or study belongs to
    // another list and could pick the wrong game or run past the end.
    if (item.kind != ExplorerItem::Kind::lichessGame)
        return;
    if (const std::optional<OnlineGamePGNSource> pgn = hitOf(row, item, source).pgnSource();
        pgn && actions.addGameToLibrary)
        actions.addGameToLibrary(*pgn);
}

} // namespace ExplorerItems

// The row parameter is moved into row_, so the items are built from the members. This relies on
// row_ and source_ being declared before items_, as members are initialised in declaration order.
// The store is read only here, so later folder changes do not show in this model.
ExplorerItemsModel::ExplorerItemsModel(ExplorerRow row, ExplorerSource source, const StudiesStore* studies,
                                       QObject* parent)
    : QAbstractListModel(parent), row_(std::move(row)), source_(source),
      items_(ExplorerItems::itemsOf(row_, source_, studies)) {}

int ExplorerItemsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ExplorerItemsModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes, those of another model and rows out of range, so the lookup below
    // stays within items_.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ExplorerItem& item = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // An item without a tooltip gives an invalid QVariant instead of an empty text, which
        // tells the view that the role has no data.
        return item.tooltip.isEmpty() ? QVariant() : QVariant(item.tooltip);
    case iconRole:
        return item.icon;
    case detailRole:
        return item.detail;
    case yearRole:
        return item.year;
    case clickableRole:
        return item.clickable;
    case dimmedRole:
        return item.dimmed;
    default:
        return {};
    }
}

} // namespace corvane
