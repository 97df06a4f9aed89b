/*
 * Describes a smart folder's criteria as one French line for display. Each criterion that is set
 * adds a part in a fixed order (openings, player, opponent, cadences, results, tags, dates,
 * analysed only, search text), and the parts are joined with a middle dot. Criteria held as sets
 * are sorted or read through a fixed table, so that equal criteria give the same text each time.
 * The date range has its own function, which also works alone.
 */
#include "app/browser/CriteriaSummary.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// The labels in the order the summary names them.
QString labelsInOrder(const QSet<QString>& keys,
                      std::initializer_list<std::pair<const char*, QString>> table) {
    // The table sets the order, since a QSet has none of its own: the keys blitz and bullet give
    // "Bullet/Blitz" however they were inserted. A key the table lacks adds nothing.
    QStringList labels;
    for (const auto& [key, label] : table)
        if (keys.contains(QLatin1String(key)))
            labels << label;
    return labels.join(u'/');
}

// Any value other than "white" or "black", and no value at all, counts as no colour.
std::optional<QString> colorLabel(const std::optional<QString>& color) {
    if (color == QLatin1String("white"))
        return QStringLiteral("Blancs");
    if (color == QLatin1String("black"))
        return QStringLiteral("Noirs");
    return std::nullopt;
}

} // namespace

QString criteriaSummary(const SmartFolderCriteria& criteria, const QList<Tag>& tags) {
    QStringList parts;
    if (!criteria.ecoCodes.isEmpty()) {
        QStringList codes(criteria.ecoCodes.begin(), criteria.ecoCodes.end());
        // Set iteration order can differ from run to run, hence the sort: C50 and B20 read "B20,
        // C50".
        std::sort(codes.begin(), codes.end());
        parts << codes.join(QStringLiteral(", "));
    }
    // The colour qualifies the player's name when there is one, as in "Nom (Blancs)", and
    // otherwise stands as a part by itself.
    const std::optional<QString> color = colorLabel(criteria.playerColor);
    if (criteria.playerName && !criteria.playerName->isEmpty())
        parts << (color ? QStringLiteral("%1 (%2)").arg(*criteria.playerName, *color) : *criteria.playerName);
    else if (color)
        parts << *color;
    if (criteria.opponentContains && !criteria.opponentContains->isEmpty())
        parts << QStringLiteral("contre ") + *criteria.opponentContains;
    if (!criteria.timeClasses.isEmpty())
        parts << labelsInOrder(criteria.timeClasses, {{"bullet", QStringLiteral("Bullet")},
                                                      {"blitz", QStringLiteral("Blitz")},
                                                      {"rapid", QStringLiteral("Rapide")},
                                                      {"classical", QStringLiteral("Classique")}});
    if (!criteria.results.isEmpty())
        parts << labelsInOrder(criteria.results, {{"win", QStringLiteral("Gagnées")},
                                                  {"loss", QStringLiteral("Perdues")},
                                                  {"draw", QStringLiteral("Nulles")},
                                                  {"ongoing", QStringLiteral("En cours")}});
    QStringList tagNames;
    for (const QUuid& id : criteria.requiredTagIDs) {
        // An id with no tag in `tags` is skipped; if none is found, the summary has no tag part.
        const auto tag = std::find_if(tags.begin(), tags.end(), [&id](const Tag& t) { return t.id == id; });
        if (tag != tags.end())
            tagNames << QStringLiteral("#") + tag->name;
    }
    if (!tagNames.isEmpty()) {
        std::sort(tagNames.begin(), tagNames.end());
        parts << tagNames.join(u' ');
    }
    if (const std::optional<QString> range = dateRangeSummary(criteria.dateFrom, criteria.dateTo))
        parts << *range;
    if (criteria.analyzedOnly)
        parts << QStringLiteral("analysées seulement");
    if (criteria.searchText && !criteria.searchText->isEmpty())
        parts << QStringLiteral("« %1 »").arg(*criteria.searchText);
    // Every criterion left unset means no filter, so the text says that all games match.
    return parts.isEmpty() ? QStringLiteral("aucun critère — toutes les parties")
                           : parts.join(QStringLiteral(" · "));
}

// Either bound may be missing: both give "a – b", one gives "depuis le" or "jusqu'au", and none
// gives no text, which lets the caller leave the part out.
std::optional<QString> dateRangeSummary(const std::optional<QDateTime>& from,
                                        const std::optional<QDateTime>& to) {
    const QLocale locale;
    const auto format = [&locale](const QDateTime& date) {
        // Local time is taken before the date, because the day can differ: 31 May 23:30 UTC is 1
        // June in a zone two hours ahead.
        return locale.toString(date.toLocalTime().date(), QLocale::ShortFormat);
    };
    if (from && to)
        return format(*from) + QStringLiteral(" – ") + format(*to);
    if (from)
        return QStringLiteral("depuis le ") + format(*from);
    if (to)
        return QStringLiteral("jusqu'au ") + format(*to);
    return std::nullopt;
}

} // namespace corvane
