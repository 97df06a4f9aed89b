/*
 * Turns a free title into one file name and finds a numbered variant when a name is taken. make
 * runs in a fixed order: replace characters, trim, guard device names, cut by visible characters,
 * then cut by UTF-8 bytes. The suffix is measured before either cut, so only the title part is
 * ever shortened and the extension stays whole. The numbering applies the same two limits, making
 * room for its number by shortening the base.
 */
#include "core/packs/PortableFilename.h"

#include "core/packs/PackText.h"
#include "core/util/Graphemes.h"
#include "core/util/TextTrimming.h"

namespace corvane::PortableFilename {

namespace {

// Characters, counted as a reader sees them, the dotted extension included.
constexpr qsizetype maxCharacters = 100;
// Linux's limit on one name: a hundred CJK characters are 300 bytes.
constexpr qsizetype maxBytes = 255;

QString fallbackName() {
    return QStringLiteral("Sans titre");
}

bool isForbidden(char16_t c) {
    return c < 0x20 || c == 0x7F || QStringView(u"/\\:*?\"<>|").contains(QChar(c));
}

// Only a whole stem matches, in any letter case: "con" and "Com1" are reserved, "CON1" and "COM10"
// are not.
bool isReservedDeviceName(QStringView stem) {
    static const QSet<QString> names = [] {
        QSet<QString> set{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        for (char digit = '1'; digit <= '9'; ++digit) {
            set.insert(QStringLiteral("COM") + QLatin1Char(digit));
            set.insert(QStringLiteral("LPT") + QLatin1Char(digit));
        }
        return set;
    }();
    return names.contains(stem.toString().toUpper());
}

qsizetype characterCount(QStringView text) {
    return text::graphemeEnds(text).size();
}

// Cuts at a grapheme end, so a base letter keeps its combining marks. With ends 1, 3, 4 and a
// count of 2 it keeps 3 code units. The count may be zero or negative when a suffix uses up the
// whole limit.
QString firstCharacters(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    const QList<qsizetype> ends = text::graphemeEnds(text);
    return count >= ends.size() ? text : text.left(ends[count - 1]);
}

// Adds up the encoded size without encoding: "e" is 1 byte, "é" 2, a CJK character 3, a surrogate
// pair 4. An unpaired surrogate counts as 3.
qsizetype utf8Size(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                 QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // The low surrogate is already in the 4 bytes and would otherwise add 3 more.
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// Windows drops dots and spaces at the end of a name. The loop takes mixed runs, so "a. ." becomes
// "a"; a name made only of these ends up empty, which callers must check.
void dropTrailingDotsAndSpaces(QString& name) {
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
}

// The name cut to whole characters so that with `suffix` it takes at most
// maxBytes, then tidied as after the length cut.
QString withinByteLimit(const QString& name, const QString& suffix) {
    // With ".pgn" the room is 251 bytes, so 84 three-byte characters (252) are cut to 83 (249).
    const qsizetype room = maxBytes - utf8Size(suffix);
    if (utf8Size(name) <= room)
        return name;
    const QList<qsizetype> ends = text::graphemeEnds(name);
    // Stays 0 when even the first character is too large, which gives an empty result.
    qsizetype keep = 0;
    for (const qsizetype end : ends) {
        if (utf8Size(QStringView(name).left(end)) > room)
            break;
        keep = end;
    }
    QString cut = text::trimmedWhere(QStringView(name).left(keep), packtext::isSpaceCharacter);
    dropTrailingDotsAndSpaces(cut);
    return cut;
}

} // namespace

QString make(const QString& title, const QString& extension) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        const QChar replaced = isForbidden(c.unicode()) ? QChar(u' ') : c;
        // Runs of spaces become one.
        if (replaced == u' ' && name.endsWith(u' '))
            continue;
        name += replaced;
    }
    // Line ends above the control range, such as U+2028, pass the loop unreplaced, so they are
    // trimmed from the ends here.
    name = text::trimmedWhere(name, packtext::isWhiteSpaceOrLineEnd);
    dropTrailingDotsAndSpaces(name);
    if (name.isEmpty())
        name = fallbackName();

    // The stem is the text up to the first dot after any leading ones.
    const QStringView stem = QStringView(name).split(u'.', Qt::SkipEmptyParts).value(0);
    // "con.backup" becomes "_con.backup". The stem is a view into name and must not be read after
    // this change.
    if (isReservedDeviceName(stem))
        name.prepend(u'_');

    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    // For the extension "pgn" the suffix has 4 characters, which leaves 96 for the name.
    const qsizetype limit = maxCharacters - characterCount(suffix);
    if (characterCount(name) > limit) {
        name = text::trimmedWhere(firstCharacters(name, limit), packtext::isSpaceCharacter);
        // The cut can leave a dot or space at the new end that was inside the name before.
        dropTrailingDotsAndSpaces(name);
        if (name.isEmpty())
            name = fallbackName();
    }
    name = withinByteLimit(name, suffix);
    if (name.isEmpty())
        name = fallbackName();
    return name + suffix;
}

QString unique(const QString& candidate, const QSet<QString>& existing) {
    QSet<QString> taken;
    taken.reserve(existing.size());
    for (const QString& name : existing)
        taken.insert(packtext::lowerCased(name));
    return uniqueAmongLowerCased(candidate, taken);
}

// Requires every name in taken to be lower-cased already, since only the candidate is folded here.
QString uniqueAmongLowerCased(const QString& candidate, const QSet<QString>& taken) {
    if (!taken.contains(packtext::lowerCased(candidate)))
        return candidate;

    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = candidate.lastIndexOf(u'.');
    // "archive.tar.gz" splits into "archive.tar" and ".gz"; ".hidden" and "name." count as having
    // no extension.
    const bool hasExtension = dot > 0 && dot < candidate.size() - 1;
    const QString base = hasExtension ? candidate.left(dot) : candidate;
    const QString dottedExtension = hasExtension ? candidate.mid(dot) : QString();
    const qsizetype baseCharacters = characterCount(base);
    const qsizetype extensionCharacters = characterCount(dottedExtension);
    // Numbering starts at 2 because the candidate itself is the first. Each number gives a
    // different ending, so a finite set cannot block the loop forever.
    for (qint64 n = 2;; ++n) {
        const QString suffix = u' ' + QString::number(n);
        QString tryBase = base;
        // A 96-character base with " 2" and ".pgn" would make 102, so it is cut to 94. The suffix
        // is plain ASCII, so its size equals its character count.
        if (baseCharacters + suffix.size() + extensionCharacters > maxCharacters)
            tryBase =
                text::trimmedWhere(firstCharacters(base, maxCharacters - suffix.size() - extensionCharacters),
                                   packtext::isSpaceCharacter);
        const QString name = withinByteLimit(tryBase, suffix + dottedExtension) + suffix + dottedExtension;
        if (!taken.contains(packtext::lowerCased(name)))
            return name;
    }
}

} // namespace corvane::PortableFilename
