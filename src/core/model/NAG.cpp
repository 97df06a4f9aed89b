/*
 * Translates a judgement glyph between its raw name, symbol, PGN number, label and move
 * classification. The lookups read one static table through row(), which uses the enum value as
 * index, so the table and the enum have to keep the same order; the numeric codes rest on that
 * order too.
 */
#include "core/model/NAG.h"

#include <QCoreApplication>

namespace corvane::NAGInfo {

namespace {

struct Row {
    const char* raw;
    const char* symbol;
    const char* label;
    std::optional<MoveClassification> classification;
};

const Row& row(NAG n) {
    // The blunder label is split into two literals because its last three characters together
    // would form a trigraph.
    static const Row rows[] = {
        {"good", "!", "Bon coup (!)", MoveClassification::excellent},
        {"mistake", "?", "Erreur (?)", MoveClassification::mistake},
        {"brilliant", "!!", "Brillant (!!)", MoveClassification::brilliant},
        {"blunder", "??",
         "Gaffe (?"
         "?)",
         MoveClassification::blunder},
        {"interesting", "!?", "Intéressant (!?)", std::nullopt},
        {"dubious", "?!", "Douteux (?!)", MoveClassification::inaccuracy},
    };
    return rows[static_cast<int>(n)];
}

} // namespace

QString rawValue(NAG n) {
    return QString::fromLatin1(row(n).raw);
}

std::optional<NAG> fromRawValue(const QString& raw) {
    for (NAG n : allCases)
        if (raw == QLatin1String(row(n).raw))
            return n;
    return std::nullopt;
}

QString symbol(NAG n) {
    return QString::fromLatin1(row(n).symbol);
}

int numericCode(NAG n) {
    return static_cast<int>(n) + 1;
}

std::optional<NAG> fromNumericCode(long long code) {
    // Checked before the cast, so 0, 7 or a negative code yields nothing; 3 becomes index 2,
    // brilliant.
    if (code < 1 || code > static_cast<long long>(allCases.size()))
        return std::nullopt;
    return allCases[static_cast<size_t>(code - 1)];
}

QString label(NAG n) {
    // The French label is also the lookup key, and it is returned unchanged when no translation is
    // found.
    return QCoreApplication::translate("NAG", row(n).label);
}

std::optional<MoveClassification> classification(NAG n) {
    return row(n).classification;
}

SuffixSplit splitSuffix(const QString& text) {
    // Two-character symbols first, so "!!" is not read as "!".
    static const NAG order[] = {NAG::brilliant, NAG::blunder, NAG::interesting,
                                NAG::dubious,   NAG::good,    NAG::mistake};
    // Only one glyph is taken: "e4!!!" gives brilliant and leaves "e4!".
    for (NAG n : order) {
        const QLatin1String sym(row(n).symbol);
        if (text.endsWith(sym))
            return {n, text.left(text.size() - sym.size())};
    }
    return {std::nullopt, text};
}

} // namespace corvane::NAGInfo
