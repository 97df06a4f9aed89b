/*
 * Keeps the composer's catalogues beside the user's choices and works out what is visible, checked
 * and finally handed on. Selections hold ids, not indexes, so they outlive a rebuild that
 * renumbers the items. The visible list runs from the open place to its group's members and
 * through the folded query. compose goes back to the source lists instead of the catalogues, which
 * is why setInputs keeps them.
 */
#include "core/packs/composer/PackComposerState.h"

#include "core/util/TextFolding.h"

namespace corvane {

namespace {

template <class Source, class Make> std::vector<PackComposerItem> itemsOf(const Source& source, Make make) {
    std::vector<PackComposerItem> items;
    items.reserve(size_t(source.size()));
    for (const auto& value : source)
        items.push_back(make(value));
    return items;
}

} // namespace

std::optional<PackComposerPlace> hoverAfter(const std::optional<PackComposerPlace>& hovered, bool hovering,
                                            const PackComposerPlace& place) {
    if (hovering)
        return place;
    // Leaving A while B is hovered returns B unchanged. An empty hover never equals a place, so it
    // simply stays empty.
    return hovered == place ? std::nullopt : hovered;
}

// Opens on the first nature that has items, and on studies when there are none. The tests must
// come before inputs is moved away. Later calls of setInputs leave the nature alone.
PackComposerState::PackComposerState(PackComposerInputs inputs) {
    if (!inputs.studies.empty())
        nature_ = PackComposerNature::studies;
    else if (!inputs.exercises.empty())
        nature_ = PackComposerNature::exercises;
    else if (!inputs.games.isEmpty())
        nature_ = PackComposerNature::games;
    setInputs(std::move(inputs));
}

// Rebuilds all three catalogues, so indexes, group pointers and item references taken earlier must
// not be used afterwards. Selection, places and query are not touched.
void PackComposerState::setInputs(PackComposerInputs inputs) {
    const auto& names = inputs.folderNames;
    const auto& metas = inputs.studyMetas;
    const auto study = [&](const StudyEntry& entry) {
        return PackComposerItem::fromStudy(entry, names, metas);
    };
    // The slots follow the enum's order, because catalogue() uses the enum value as the index.
    catalogues_[0] =
        PackComposerCatalogue::build(PackComposerNature::studies, itemsOf(inputs.studies, study), names);
    catalogues_[1] =
        PackComposerCatalogue::build(PackComposerNature::exercises, itemsOf(inputs.exercises, study), names);
    catalogues_[2] = PackComposerCatalogue::build(
        PackComposerNature::games,
        itemsOf(inputs.games,
                [&](const LibraryGame& game) { return PackComposerItem::fromGame(game, names); }),
        names);
    // The items already carry their names and summaries, so only the source lists are kept. The
    // names and metas references point at these tables, so nothing may be built from them past
    // here.
    inputs.folderNames.clear();
    inputs.studyMetas.clear();
    sources_ = std::move(inputs);
}

const PackComposerCatalogue& PackComposerState::catalogue(PackComposerNature nature) const {
    return catalogues_[size_t(nature)];
}

// A nature whose place was never chosen has no entry and shows everything. The stored place may
// name a folder that the catalogue no longer has.
PackComposerPlace PackComposerState::currentPlace() const {
    return places_.value(nature_, PackComposerPlace::everything());
}

// Trimming comes first, so a search of nothing but spaces does not filter the list. The folding
// must match that of the items' searchKey.
void PackComposerState::applyQuery() {
    query_ = text::foldForSearch(text::trimSpaceSeparators(searchText_));
}

std::vector<int> PackComposerState::visibleItems() const {
    const PackComposerCatalogue& current = currentCatalogue();
    std::vector<int> visible;
    const auto keep = [&](int index) {
        if (query_.isEmpty() || current.items[size_t(index)].searchKey.contains(query_))
            visible.push_back(index);
    };
    if (const PackComposerPlaceGroup* group = groupForPlace(currentPlace(), current.groups)) {
        visible.reserve(group->members.size());
        for (const int index : group->members)
            keep(index);
    } else {
        // The open place has gone: its last item left the store.
        visible.reserve(current.items.size());
        for (int index = 0; index < int(current.items.size()); ++index)
            keep(index);
    }
    return visible;
}

// An empty list has to be ruled out first, since all_of is true for an empty range and would
// report a full selection.
bool PackComposerState::allVisibleSelected() const {
    const std::vector<int> visible = visibleItems();
    if (visible.empty())
        return false;
    const QSet<QUuid>& chosen = selection(nature_);
    const auto& items = currentCatalogue().items;
    return std::all_of(visible.begin(), visible.end(),
                       [&](int index) { return chosen.contains(items[size_t(index)].id); });
}

void PackComposerState::toggleVisibleSelection() {
    // Decided once before any change: with 1 of 3 visible items chosen the call selects all 3, and
    // the next call clears them. Chosen items hidden by the query or in other places keep their
    // state.
    const bool remove = allVisibleSelected();
    QSet<QUuid> chosen = selection(nature_);
    const auto& items = currentCatalogue().items;
    for (const int index : visibleItems()) {
        if (remove)
            chosen.remove(items[size_t(index)].id);
        else
            chosen.insert(items[size_t(index)].id);
    }
    selection_[nature_] = std::move(chosen);
}

// Acts on the current nature only and does not check that the id belongs to an item.
void PackComposerState::setSelected(const QUuid& id, bool selected) {
    QSet<QUuid>& chosen = selection_[nature_];
    if (selected)
        chosen.insert(id);
    else
        chosen.remove(id);
}

// Looks up without inserting, so asking about an untouched nature adds no entry. The reference may
// point into selection_, so the toggles copy the set before changing it.
const QSet<QUuid>& PackComposerState::selection(PackComposerNature nature) const {
    static const QSet<QUuid> none;
    const auto found = selection_.constFind(nature);
    return found == selection_.constEnd() ? none : *found;
}

// The group must come from the current catalogue, as its indexes are resolved there. The query
// plays no part, so members hidden by a search are counted too.
int PackComposerState::checkedCount(const PackComposerPlaceGroup& group) const {
    const QSet<QUuid>& chosen = selection(nature_);
    const auto& items = currentCatalogue().items;
    return int(std::count_if(group.members.begin(), group.members.end(),
                             [&](int index) { return chosen.contains(items[size_t(index)].id); }));
}

void PackComposerState::togglePlace(const PackComposerPlaceGroup& group) {
    const int checked = checkedCount(group);
    // With 2 of 5 checked the call fills the group; with 5 of 5 it empties it. The first test
    // keeps an empty group, 0 of 0, from counting as full.
    const bool remove = checked >= 1 && checked == int(group.members.size());
    QSet<QUuid> chosen = selection(nature_);
    const auto& items = currentCatalogue().items;
    for (const int index : group.members) {
        if (remove)
            chosen.remove(items[size_t(index)].id);
        else
            chosen.insert(items[size_t(index)].id);
    }
    selection_[nature_] = std::move(chosen);
}

// Counts chosen ids rather than items, so an id still counts while its item is absent from the
// inputs.
PackComposerCounts PackComposerState::selectedCounts() const {
    return {int(selection(PackComposerNature::studies).size()),
            int(selection(PackComposerNature::exercises).size()),
            int(selection(PackComposerNature::games).size())};
}

std::optional<PackComposerChoice> PackComposerState::compose() const {
    if (selectedCounts().total() < 1)
        return std::nullopt;
    PackComposerChoice choice;
    // Walks the entries instead of the set, because a QSet has no order; this keeps the input's
    // order and passes over ids that have no entry.
    const auto keep = [&](const std::vector<StudyEntry>& entries, PackComposerNature nature) {
        std::vector<StudyEntry> kept;
        const QSet<QUuid>& chosen = selection(nature);
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
                     [&](const StudyEntry& entry) { return chosen.contains(entry.id); });
        return kept;
    };
    choice.studies = keep(sources_.studies, PackComposerNature::studies);
    choice.exercises = keep(sources_.exercises, PackComposerNature::exercises);
    const QSet<QUuid>& games = selection(PackComposerNature::games);
    for (const LibraryGame& game : sources_.games)
        if (games.contains(game.id()))
            choice.games.push_back(game);
    return choice;
}

} // namespace corvane
