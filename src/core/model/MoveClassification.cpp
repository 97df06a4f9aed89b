/*
 * Answers every question about a move class from one table with a row per class: stored name,
 * label, glyphs, icon name, PGN glyph and error flag. The accessors pick the row by the enum's
 * numeric value and only convert the column they need. Reading a stored name back searches the
 * same table, so the two directions cannot drift apart.
 */
#include "core/model/MoveClassification.h"

#include "core/model/NAG.h"

#include <QCoreApplication>

namespace corvane::MoveClassificationInfo {

namespace {

struct Row {
    const char* raw;
    const char* label;
    const char16_t* symbol;
    const char16_t* compact;
    const char* sfSymbol;
    // Not reversible: mistake and missed share NAG::mistake, so a class cannot be recovered from
    // its glyph.
    std::optional<NAG> nag;
    bool isError;
};

// The rows must stand in the enum's order, as nothing checks the index. A class inserted in the
// enum needs its row at the same place and an entry in allCases, or fromRawValue will not find it.
const Row& row(MoveClassification c) {
    static const Row rows[] = {
        {"brilliant", "Brillant", u"\u203C", u"\u203C", nullptr, NAG::brilliant, false},
        {"excellent", "Excellent", u"!", u"!", nullptr, NAG::good, false},
        {"book", "Théorique", u"B", u"\u2261", nullptr, std::nullopt, false},
        {"best", "Meilleur", u"\u2605", u"", "star.fill", std::nullopt, false},
        {"great", "Très bien", u"\u2713", u"", "checkmark.circle.fill", std::nullopt, false},
        {"good", "Bon", u"", u"", "hand.thumbsup.fill", std::nullopt, false},
        {"inaccuracy", "Imprécision", u"?!", u"?!", nullptr, NAG::dubious, true},
        {"mistake", "Erreur", u"?", u"?", nullptr, NAG::mistake, true},
        {"missed", "Manqué", u"\u2715", u"", "xmark.circle.fill", NAG::mistake, true},
        {"blunder", "Gaffe", u"??", u"??", nullptr, NAG::blunder, true},
        {"forced", "Forcé", u"\u2192", u"\u2192", nullptr, std::nullopt, false},
    };
    return rows[static_cast<int>(c)];
}

} // namespace

QString rawValue(MoveClassification c) {
    return QString::fromLatin1(row(c).raw);
}

std::optional<MoveClassification> fromRawValue(const QString& raw) {
    for (MoveClassification c : allCases)
        if (raw == QLatin1String(row(c).raw))
            return c;
    return std::nullopt;
}

QString label(MoveClassification c) {
    // Labels hold accented letters and are decoded as UTF-8, unlike the plain ASCII raw names.
    return QString::fromUtf8(row(c).label);
}

QString localizedLabel(MoveClassification c) {
    return QCoreApplication::translate("MoveClassification", row(c).label);
}

QString symbol(MoveClassification c) {
    return QString::fromUtf16(row(c).symbol);
}

QString compactGlyph(MoveClassification c) {
    return QString::fromUtf16(row(c).compact);
}

std::optional<QString> sfSymbolName(MoveClassification c) {
    // Tested first because converting a null pointer would yield an optional holding a null string
    // instead of no value.
    if (!row(c).sfSymbol)
        return std::nullopt;
    return QString::fromLatin1(row(c).sfSymbol);
}

std::optional<NAG> nag(MoveClassification c) {
    return row(c).nag;
}

bool isError(MoveClassification c) {
    return row(c).isError;
}

} // namespace corvane::MoveClassificationInfo
