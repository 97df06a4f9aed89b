#include "core/util/TextFolding.h"

#include "core/util/TextTrimming.h"

#include <QHash>

namespace corvane::text {

bool isCombiningMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

namespace {

QString foldSlowly(const QString& text) {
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

// Decomposition only splits a character, and case folding maps one code
// point at a time, so a text folds character by character; each character
// is worked out once per thread.
const QString& foldedCharacter(char16_t c) {
    thread_local QHash<char16_t, QString> folded;
    auto found = folded.constFind(c);
    if (found == folded.constEnd())
        found = folded.insert(c, foldSlowly(QString(QChar(c))));
    return *found;
}

} // namespace

QString foldForSearch(const QString& text) {
    // Written in place: most characters fold to one.
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out[length++] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            continue;
        }
        if (QChar::isSurrogate(c))
            return foldSlowly(text); // rare enough to take the whole text the long way
        const QString& folded = foldedCharacter(c);
        if (folded.size() == 1) {
            out[length++] = folded[0];
        } else if (!folded.isEmpty()) {
            // A character that folds to several: the rest of the text by appending.
            result.truncate(length);
            result += folded;
            for (++i; i < text.size(); ++i) {
                if (QChar::isSurrogate(text[i].unicode()))
                    return foldSlowly(text);
                result += foldedCharacter(text[i].unicode());
            }
            return result;
        }
    }
    result.truncate(length);
    return result;
}

QString trimSpaceSeparators(const QString& text) {
    return trimmedWhere(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace corvane::text
