/*
 * Derives an opening's family from its name: the part before the first colon, paired with a slug
 * of it. The slug is built from folded text, without case or accents, so spellings that differ
 * only there share one.
 */
#include "core/openings/OpeningFamilies.h"

#include "core/util/TextFolding.h"
#include "core/util/TextTrimming.h"

namespace corvane::OpeningFamilies {

QString fold(const QString& text) {
    // Decomposing separates accents from their letters so they can be dropped.
    const QList<uint> codePoints = text.toLower().normalized(QString::NormalizationForm_D).toUcs4();
    QString result;
    for (const uint c : codePoints) {
        const auto point = static_cast<char32_t>(c);
        if (!text::isCombiningMark(point))
            result.append(QString::fromUcs4(&point, 1));
    }
    return result;
}

QString slug(const QString& text) {
    const QList<uint> codePoints = fold(text).toUcs4();
    QString result;
    bool inRun = false;
    for (const uint c : codePoints) {
        const auto point = static_cast<char32_t>(c);
        if (QChar::isLetterOrNumber(point)) {
            // The hyphen is added when a later run starts, so none leads, trails or doubles:
            // "King's Gambit!" gives "king-s-gambit".
            if (!inRun && !result.isEmpty())
                result.append(QLatin1Char('-'));
            result.append(QString::fromUcs4(&point, 1));
            inRun = true;
        } else {
            inRun = false;
        }
    }
    return result;
}

OpeningFamily family(const QString& openingName) {
    // The first non-empty stretch between colons, leading colons skipped.
    qsizetype begin = 0;
    while (begin < openingName.size() && openingName[begin] == QLatin1Char(':'))
        ++begin;
    qsizetype end = openingName.indexOf(QLatin1Char(':'), begin);
    if (end < 0)
        end = openingName.size();
    QString base = text::trimSpacesAndTabs(openingName.mid(begin, end - begin));
    // Reached when the stretch is blank: " : Najdorf" falls back to ": Najdorf", whose slug is
    // "najdorf".
    if (base.isEmpty())
        base = text::trimSpacesAndTabs(openingName);
    return OpeningFamily{slug(base), base};
}

} // namespace corvane::OpeningFamilies
