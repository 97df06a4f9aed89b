/*
 * Turns the criteria of a saved view into one line of French text. Each criterion that is set adds
 * a piece to a list, in a fixed order from the opening codes to the search text, and the pieces
 * are joined at the end. The piece for the dates comes from `dateRangeSummary`, which also works
 * by itself. Nothing is kept between calls.
 */
#include "app/browser/frame/CriteriaSummary.h"

#include "core/library/SmartFolderEditor.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {

// A colour that is absent or is neither of the two lowercase names gives none, and so adds nothing
// to the line.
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
        // Sorted so that the text does not depend on the container's order: C50 comes after B20
        // either way.
        std::sort(codes.begin(), codes.end());
        parts << codes.join(QStringLiteral(", "));
    }
    const std::optional<QString> color = colorLabel(criteria.playerColor);
    // The two-argument `arg` fills both places in one pass, so a "%2" typed in a player's name
    // stays as it is.
    if (criteria.playerName && !criteria.playerName->isEmpty())
        parts << (color ? QStringLiteral("%1 (%2)").arg(*criteria.playerName, *color) : *criteria.playerName);
    else if (color)
        parts << *color;
    if (criteria.opponentContains && !criteria.opponentContains->isEmpty())
        parts << QStringLiteral("contre ") + *criteria.opponentContains;
    if (!criteria.timeClasses.isEmpty())
        parts << SmartFolderEditor::chipLabels(SmartFolderEditor::timeClassChips(), criteria.timeClasses)
                     .join(u'/');
    if (!criteria.results.isEmpty()) {
        QStringList results =
            SmartFolderEditor::chipLabels(SmartFolderEditor::resultChips(), criteria.results);
        // A stored view may keep the games under way too, which the editor offers no chip for.
        if (criteria.results.contains(QStringLiteral("ongoing")))
            results << QStringLiteral("En cours");
        parts << results.join(u'/');
    }
    QStringList tagNames;
    for (const QUuid& id : criteria.requiredTagIDs) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&id](const Tag& t) { return t.id == id; });
        if (tag != tags.end())
            tagNames << QStringLiteral("#") + tag->name;
    }
    // If none of the required tags is known, no empty piece is added between two separators.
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
    return parts.isEmpty() ? QStringLiteral("aucun critère — toutes les parties")
                           : parts.join(QStringLiteral(" · "));
}

std::optional<QString> dateRangeSummary(const std::optional<QDateTime>& from,
                                        const std::optional<QDateTime>& to) {
    const QLocale locale;
    const auto format = [&locale](const QDateTime& date) {
        // Converted to local time before the time of day is dropped: 23:30 UTC on 4 May reads as 5
        // May two hours to the east.
        return locale.toString(date.toLocalTime().date(), QLocale::ShortFormat);
    };
    // The pair is tested first, since either test below would also match it and lose the other
    // date.
    if (from && to)
        return format(*from) + QStringLiteral(" – ") + format(*to);
    if (from)
        return QStringLiteral("depuis le ") + format(*from);
    if (to)
        return QStringLiteral("jusqu'au ") + format(*to);
    return std::nullopt;
}

} // namespace corvane
