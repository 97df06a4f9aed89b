/*
 * Lower-cases a free-text termination and returns the translated phrase of the first table row
 * that has a pattern anywhere in the text.
 */
#include "core/library/TerminationLabel.h"

#include <QCoreApplication>

namespace corvane {

std::optional<QString> terminationLabel(const std::optional<QString>& termination) {
    if (!termination)
        return std::nullopt;
    const QString text = termination->toLower();
    if (text.isEmpty())
        return std::nullopt;
    struct Row {
        // Patterns must be lower case, because they are compared with the lower-cased text. They
        // match inside words too: "White abandoned" contains "abandon" and gives "par abandon".
        std::initializer_list<const char*> patterns;
        const char* phrase;
    };
    // Order matters: a timeout against insufficient material is a loss on time.
    static const Row rows[] = {
        {{"resign", "abandon"}, "par abandon"},
        {{"time"}, "au temps"},
        {{"forfeit"}, "au temps"},
        {{"stalemate"}, "par pat"},
        {{"checkmate"}, "échec et mat"},
        {{"agreement"}, "par accord mutuel"},
        {{"repetition"}, "par répétition"},
        {{"insufficient"}, "matériel insuffisant"},
    };
    for (const Row& row : rows)
        for (const char* pattern : row.patterns)
            if (text.contains(QLatin1String(pattern)))
                return QCoreApplication::translate("Corvane", row.phrase);
    return std::nullopt;
}

} // namespace corvane
