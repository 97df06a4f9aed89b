/*
 * Holds the rules of the saved-view editor: which criterion rows are shown, how edits change their
 * values, and what is finally saved. The constructor unpacks stored criteria into editable fields
 * and opens a row for each criterion in use. Edits then change either the sets in `criteria` or
 * the separate text and date fields, while `active` records the rows. `saveCriteria` starts from
 * an empty filter and copies in just what the active rows stand for, so values left by removed
 * rows are not saved.
 */
#include "core/library/SmartFolderEditor.h"

#include "core/util/TextTrimming.h"

#include <algorithm>

namespace corvane {

namespace {

// `raw` and `symbol` are read as Latin-1 and so must stay plain ASCII-like text; `label` and
// `hint` are read as UTF-8 and may hold accents.
struct KindInfo {
    const char* raw;
    const char* label;
    const char* symbol;
    const char* hint;
};

// The enum value is the index, so the table must follow the declaration order of Kind: results is
// 6 and takes the seventh entry. A kind added or moved in the enum needs the same change here and
// in `allKinds`.
const KindInfo& info(SmartFolderEditor::Kind kind) {
    static const std::array<KindInfo, 10> table{{
        {"openings", "Ouvertures", "book.closed", ""},
        {"player", "Joueur", "person", ""},
        {"opponent", "Adversaire", "person.2", ""},
        {"dateFrom", "Depuis le", "calendar.badge.plus", ""},
        {"dateTo", "Jusqu'au", "calendar.badge.minus", ""},
        {"timeClasses", "Cadences", "timer", ""},
        {"results", "Résultats", "flag.checkered", ""},
        {"tags", "Tags", "tag", "La partie doit porter TOUS les tags cochés."},
        {"analyzedOnly", "Analysées seulement", "checkmark.seal",
         "Seules les parties déjà analysées apparaîtront."},
        {"freeText", "Texte libre", "magnifyingglass",
         "Même filtre que la barre de recherche du navigateur."},
    }};
    return table[static_cast<size_t>(kind)];
}

// Absent, or the text trimmed of white space and line breaks when that leaves something.
std::optional<QString> keptText(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Removes the value if the set holds it, else adds it. `emptied` becomes true only when the
// removal took the last value, which tells the callers to close the row.
template <class T> void toggle(QSet<T>& set, const T& value, bool* emptied) {
    if (set.remove(value)) {
        *emptied = set.isEmpty();
        return;
    }
    set.insert(value);
    *emptied = false;
}

} // namespace

QString SmartFolderEditor::rawValue(Kind kind) {
    return QString::fromLatin1(info(kind).raw);
}

// The match is exact, letter case included; an unknown text gives nothing.
std::optional<SmartFolderEditor::Kind> SmartFolderEditor::kindFromRawValue(const QString& raw) {
    for (Kind kind : allKinds)
        if (raw == QLatin1StringView(info(kind).raw))
            return kind;
    return std::nullopt;
}

QString SmartFolderEditor::label(Kind kind) {
    return QString::fromUtf8(info(kind).label);
}

QString SmartFolderEditor::symbol(Kind kind) {
    return QString::fromLatin1(info(kind).symbol);
}

QString SmartFolderEditor::hint(Kind kind) {
    return QString::fromUtf8(info(kind).hint);
}

const QList<SmartFolderEditor::Chip>& SmartFolderEditor::timeClassChips() {
    static const QList<Chip> chips{
        {QStringLiteral("Bullet"), QStringLiteral("bullet"), QStringLiteral("Moins d'1 minute")},
        {QStringLiteral("Blitz"), QStringLiteral("blitz"), QStringLiteral("3 à 5 minutes")},
        {QStringLiteral("Rapide"), QStringLiteral("rapid"), QStringLiteral("10 à 30 minutes")},
        {QStringLiteral("Classique"), QStringLiteral("classical"), QStringLiteral("30 minutes ou plus")},
    };
    return chips;
}

const QList<SmartFolderEditor::Chip>& SmartFolderEditor::resultChips() {
    static const QList<Chip> chips{
        {QStringLiteral("Gagnées"), QStringLiteral("win"), {}},
        {QStringLiteral("Perdues"), QStringLiteral("loss"), {}},
        {QStringLiteral("Nulles"), QStringLiteral("draw"), {}},
    };
    return chips;
}

// A value without a chip, such as "ongoing" among the results, gets no label here but stays in its
// set.
QStringList SmartFolderEditor::chipLabels(const QList<Chip>& chips, const QSet<QString>& values) {
    QStringList labels;
    for (const Chip& chip : chips)
        if (values.contains(chip.value))
            labels << chip.label;
    return labels;
}

// The texts and dates are copied out of `start` into their own fields, and from then on those
// fields are the ones edited and saved; their counterparts inside `criteria` keep the starting
// values. `now` gives a date row added later a usable starting point.
SmartFolderEditor::SmartFolderEditor(QString title_, QList<TagOption> tags, QList<OpeningOption> openings,
                                     QString name_, const SmartFolderCriteria& start, const QDateTime& now)
    : title(std::move(title_)), availableTags(std::move(tags)), availableOpenings(std::move(openings)),
      name(std::move(name_)), criteria(start), opponentText(start.opponentContains.value_or(QString())),
      searchText(start.searchText.value_or(QString())), playerName(start.playerName.value_or(QString())),
      playerColor(start.playerColor.value_or(QString())), dateFrom(start.dateFrom.value_or(now)),
      dateTo(start.dateTo.value_or(now)) {
    // Untrimmed on purpose: a stored text of spaces still shows its row.
    const auto isSet = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    // Decides which rows open at the start. A stored colour without a player name opens none, as
    // the colour belongs to the player row.
    const auto present = [&](Kind kind) {
        switch (kind) {
        case Kind::openings:
            return !start.ecoCodes.isEmpty();
        case Kind::player:
            return isSet(start.playerName);
        case Kind::opponent:
            return isSet(start.opponentContains);
        case Kind::dateFrom:
            return start.dateFrom.has_value();
        case Kind::dateTo:
            return start.dateTo.has_value();
        case Kind::timeClasses:
            return !start.timeClasses.isEmpty();
        case Kind::results:
            return !start.results.isEmpty();
        case Kind::tags:
            return !start.requiredTagIDs.isEmpty();
        case Kind::analyzedOnly:
            return start.analyzedOnly;
        case Kind::freeText:
            return isSet(start.searchText);
        }
        return false;
    };
    // The starting rows follow `allKinds`; rows added later go to the end of `active`.
    for (Kind kind : allKinds)
        if (present(kind))
            active.append(kind);
}

// Tags are not offered when there is none to choose from, though a row for stored tags is still
// opened by the constructor.
QList<SmartFolderEditor::Kind> SmartFolderEditor::availableKinds() const {
    QList<Kind> kinds;
    for (Kind kind : allKinds)
        if (!active.contains(kind) && !(kind == Kind::tags && availableTags.isEmpty()))
            kinds.append(kind);
    return kinds;
}

// Adding a row twice does nothing, so `active` holds each kind at most once. A new openings row
// opens its picker straight away.
void SmartFolderEditor::addCriterion(Kind kind) {
    if (active.contains(kind))
        return;
    active.append(kind);
    if (kind == Kind::openings)
        showOpeningsPopover = true;
}

// Drops the row but leaves its values alone, which is what lets them return with the row.
void SmartFolderEditor::removeCriterion(Kind kind) {
    active.removeAll(kind);
    if (kind == Kind::openings)
        showOpeningsPopover = false;
}

// With just "blitz" chosen, toggling "blitz" empties the set and closes the row. A freshly added
// row with nothing chosen stays open, since no removal has emptied it. `toggleResult` and
// `toggleTag` work the same way.
void SmartFolderEditor::toggleTimeClass(const QString& value) {
    bool emptied = false;
    toggle(criteria.timeClasses, value, &emptied);
    if (emptied)
        removeCriterion(Kind::timeClasses);
}

void SmartFolderEditor::toggleResult(const QString& value) {
    bool emptied = false;
    toggle(criteria.results, value, &emptied);
    if (emptied)
        removeCriterion(Kind::results);
}

void SmartFolderEditor::toggleTag(const QUuid& id) {
    bool emptied = false;
    toggle(criteria.requiredTagIDs, id, &emptied);
    if (emptied)
        removeCriterion(Kind::tags);
}

// The conditional yields a reference to the member itself, so setDate changes it in place: 18:30
// on the 1st, with the 3rd picked, becomes 18:30 on the 3rd. An invalid day or another kind
// changes nothing.
void SmartFolderEditor::pickDate(Kind kind, const QDate& day) {
    if (!day.isValid() || (kind != Kind::dateFrom && kind != Kind::dateTo))
        return;
    (kind == Kind::dateFrom ? dateFrom : dateTo).setDate(day);
}

// Only governs the control; `saveCriteria` makes its own check of the name before it keeps a
// colour.
bool SmartFolderEditor::isPlayerColorEnabled() const {
    return !text::trimSpacesAndTabs(playerName).isEmpty();
}

// `canSave` tests this same trimmed text, so the name it approves is the one saved.
QString SmartFolderEditor::savedName() const {
    return name.trimmed();
}

SmartFolderCriteria SmartFolderEditor::saveCriteria() const {
    SmartFolderCriteria saved;
    for (Kind kind : active) {
        switch (kind) {
        case Kind::openings:
            saved.ecoCodes = criteria.ecoCodes;
            break;
        case Kind::player:
            // The colour is kept only along with a name, and only as one of the two known values.
            // A blank name therefore drops both.
            if (const auto player = keptText(playerName)) {
                saved.playerName = player;
                if (playerColor == u"white" || playerColor == u"black")
                    saved.playerColor = playerColor;
            }
            break;
        case Kind::opponent:
            saved.opponentContains = keptText(opponentText);
            break;
        case Kind::dateFrom:
            saved.dateFrom = dateFrom;
            break;
        case Kind::dateTo:
            saved.dateTo = dateTo;
            break;
        case Kind::timeClasses:
            saved.timeClasses = criteria.timeClasses;
            break;
        case Kind::results:
            saved.results = criteria.results;
            break;
        case Kind::tags:
            saved.requiredTagIDs = criteria.requiredTagIDs;
            break;
        case Kind::analyzedOnly:
            // The presence of the row is the whole setting; `criteria.analyzedOnly` is not
            // consulted.
            saved.analyzedOnly = true;
            break;
        case Kind::freeText:
            saved.searchText = keptText(searchText);
            break;
        }
    }
    return saved;
}

// Several openings can share a code, so `seen` lists it once. With B20, C50 and A00 chosen and the
// list running B20, C50, B20, the result is B20, C50, then A00, which the list lacks. The extra
// codes are sorted because a QSet has no stable order.
QStringList SmartFolderEditor::selectedOpeningCodes() const {
    QStringList listed;
    QSet<QString> seen;
    for (const OpeningOption& opening : availableOpenings)
        if (criteria.ecoCodes.contains(opening.eco) && !seen.contains(opening.eco)) {
            listed.append(opening.eco);
            seen.insert(opening.eco);
        }
    QStringList others;
    for (const QString& code : criteria.ecoCodes)
        if (!seen.contains(code))
            others.append(code);
    std::sort(others.begin(), others.end());
    return listed + others;
}

QList<SmartFolderEditor::OpeningOption> SmartFolderEditor::filteredOpenings() const {
    // The predicate covers white space but not line or paragraph breaks. Lower case on both sides
    // makes the search ignore case: "b2" finds B20.
    const QString query = text::trimmedWhere(openingSearch, [](QChar c) {
                              return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar::LineSeparator &&
                                     c != QChar::ParagraphSeparator;
                          }).toLower();
    if (query.isEmpty())
        return availableOpenings;
    QList<OpeningOption> rows;
    for (const OpeningOption& opening : availableOpenings)
        if (opening.eco.toLower().contains(query) || opening.name.toLower().contains(query))
            rows.append(opening);
    return rows;
}

// An opening without a code cannot be chosen, since the filter stores codes alone; for the same
// reason, two names sharing a code are chosen together. Unlike the chips, clearing the last code
// leaves the row open, and `removeOpening` does likewise.
void SmartFolderEditor::toggleOpening(const QString& eco, bool selected) {
    if (eco.isEmpty())
        return;
    if (selected)
        criteria.ecoCodes.remove(eco);
    else
        criteria.ecoCodes.insert(eco);
}

void SmartFolderEditor::removeOpening(const QString& code) {
    criteria.ecoCodes.remove(code);
}

} // namespace corvane
