#include "core/util/TextFolding.h"

#include "core/util/TextTrimming.h"

namespace corvane::text {

bool isCombiningMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

QString foldForSearch(const QString& text) {
    // Most keys are plain ASCII: no decomposition needed, and it is the slow part.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLower();
    const QList<uint> codePoints = text.normalized(QString::NormalizationForm_D).toUcs4();
    QString result;
    result.reserve(text.size());
    for (const uint c : codePoints) {
        const auto point = static_cast<char32_t>(c);
        if (!isCombiningMark(point))
            result.append(QString::fromUcs4(&point, 1));
    }
    return result.toCaseFolded();
}

QString trimSpaceSeparators(const QString& text) {
    return trimmedWhere(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace corvane::text
