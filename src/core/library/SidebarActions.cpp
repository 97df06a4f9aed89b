/*
 * Builds the list of openings from a set of games and words the French messages shown after a
 * drop. Opening names go through `cleanOpeningName` before they are grouped, so spellings that
 * differ in appended moves or spacing are counted together. The message functions only format the
 * counts they are given.
 */
#include "core/library/SidebarActions.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace corvane::SidebarActions {

namespace {

constexpr qsizetype maxNameLength = 60;

// Keeps what precedes the first match, or the whole text when there is none.
QString textBefore(const QString& text, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? text.left(match.capturedStart()) : text;
}

// Cut between user-perceived characters, so an accent or an emoji stays whole.
QString firstCharacters(const QString& text, qsizetype count) {
    // Walks the boundaries after the start; a text with fewer than `count` characters comes back
    // whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1)
        if (++seen == count)
            return text.left(finder.position());
    return text;
}

// Counts as `firstCharacters` does, so the length test and the cut agree: "e" plus a combining
// accent is one character, though size() says 2.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Both callers leave out a count of 0, so the plural is for 2 and up.
QString importedWord(qsizetype imported) {
    return imported == 1 ? QStringLiteral("importée") : QStringLiteral("importées");
}

} // namespace

QString cleanOpeningName(const QString& name) {
    static const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // White space is required before the number, so one that opens the name is kept. With Unicode
    // properties on, a no-break space counts as white space too.
    static const QRegularExpression moveNumber(QStringLiteral("\\s+\\d+\\.+"), options);
    static const QRegularExpression ellipsis(QStringLiteral("\\s*\\.\\.\\."), options);
    static const QRegularExpression spaces(QStringLiteral("\\s+"), options);
    // "Sicilian Defense 4. Bg5" is cut at " 4." and "Italian Game..." at the dots. A name that
    // starts with the dots becomes empty, and `collectOpenings` skips it.
    QString cleaned = textBefore(textBefore(name.trimmed(), moveNumber), ellipsis);
    cleaned.replace(spaces, QStringLiteral(" "));
    cleaned = cleaned.trimmed();
    // Exactly 60 characters stay as they are; 61 become the first 60 plus "…".
    if (characterCount(cleaned) > maxNameLength)
        return firstCharacters(cleaned, maxNameLength) + QStringLiteral("…");
    return cleaned;
}

QList<SmartFolderEditor::OpeningOption> collectOpenings(const QList<LibraryGame>& games) {
    QList<SmartFolderEditor::OpeningOption> entries;
    // Holds positions in `entries`, not pointers, because the list may reallocate as it grows. The
    // final sort makes these positions stale, so it must come after the loop.
    QHash<QString, qsizetype> byKey;
    for (const LibraryGame& game : games) {
        const QString name = cleanOpeningName(game.ecoName.value_or(QString()));
        if (name.isEmpty())
            continue;
        const QString eco = game.ecoCode.value_or(QString()).trimmed();
        const QString key = name.toLower();
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            byKey.insert(key, entries.size());
            entries.push_back({eco, name, 1});
            continue;
        }
        SmartFolderEditor::OpeningOption& entry = entries[*found];
        ++entry.count;
        // "Sicilian" without a code, then "sicilian" with B20, gives one entry: B20, "Sicilian",
        // count 2.
        if (entry.eco.isEmpty() && !eco.isEmpty())
            entry.eco = eco;
    }
    // Stable, so openings with equal counts stay in the order they were first met.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    return entries;
}

// Put together piece by piece: a folder or tag named "%1" must stay as typed.
std::optional<QString> folderDropMessage(qsizetype games, qsizetype imported, const QString& target) {
    if (imported == 0)
        return std::nullopt;
    return QString::number(games) +
           (games < 2 ? QStringLiteral(" partie rangée dans ") : QStringLiteral(" parties rangées dans ")) +
           target + QStringLiteral(" (") + QString::number(imported) + u' ' + importedWord(imported) + u')';
}

// Unlike the folder message, this one is given even when nothing was imported: one game yields
// "Tag « X » ajouté à 1 partie". French uses the singular for 0 as well, hence `games < 2`.
QString tagDropMessage(const QString& tagName, qsizetype games, qsizetype imported) {
    QString text = QStringLiteral("Tag « ") + tagName + QStringLiteral(" » ajouté à ") +
                   QString::number(games) +
                   (games < 2 ? QStringLiteral(" partie") : QStringLiteral(" parties"));
    if (imported >= 1)
        text += QStringLiteral(" (") + QString::number(imported) + u' ' + importedWord(imported) +
                QStringLiteral(" dans Mes parties)");
    return text;
}

} // namespace corvane::SidebarActions
