#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNText.h"

#include "core/util/SHA256Portable.h"

#include <QDir>

namespace corvane {

namespace {

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isTagNameChar(QChar c) {
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= '0' && u <= '9') || u == '_';
}

// ^\[[A-Za-z][A-Za-z0-9_]*\s+"
bool isTagLine(QStringView line) {
    const qsizetype n = line.size();
    if (n < 2 || line[0] != u'[' || !isAsciiLetter(line[1]))
        return false;
    qsizetype i = 2;
    while (i < n && isTagNameChar(line[i]))
        ++i;
    const qsizetype spaceStart = i;
    while (i < n && line[i].isSpace())
        ++i;
    return i > spaceStart && i < n && line[i] == u'"';
}

bool isBlank(QStringView s) {
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

QStringList PGNContainer::split(const QString& text) {
    QStringList segments;
    if (text.isEmpty())
        return segments;

    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype segmentStart = 0;
    bool sawMovetext = false;
    bool inBrace = false;
    qsizetype pos = 0;

    while (pos < n) {
        qsizetype end = pos;
        while (end < n && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        qsizetype next = end;
        if (next < n)
            next += (all[next] == u'\r' && next + 1 < n && all[next + 1] == u'\n') ? 2 : 1;

        const QStringView line = all.mid(pos, end - pos).trimmed();
        if (!inBrace && isTagLine(line)) {
            if (sawMovetext) {
                segments.append(all.mid(segmentStart, pos - segmentStart).toString());
                segmentStart = pos;
                sawMovetext = false;
                inBrace = false;
            } else if (segments.isEmpty() && segmentStart == 0 && pos > 0) {
                const QStringView before = all.first(pos);
                if (isBlank(before) && before.count(u'\n') >= 2) {
                    segments.append(before.toString());
                    segmentStart = pos;
                }
            }
        } else {
            const bool escapeLine = line.startsWith(u'%');
            for (QChar c : line) {
                if (inBrace) {
                    if (c == u'}')
                        inBrace = false;
                    continue;
                }
                if (c == u';')
                    break;
                if (c == u'%' && escapeLine)
                    break;
                if (c == u'{')
                    inBrace = true;
                else if (!c.isSpace())
                    sawMovetext = true;
            }
        }
        pos = next;
    }
    segments.append(all.mid(segmentStart).toString());
    return segments;
}

QString PGNContainer::fingerprint(const QString& gameText) {
    return SHA256Portable::hexDigest(PGNText::normalizeLineBreaks(gameText).trimmed().toUtf8());
}

std::optional<qint64> PGNContainer::locate(const QStringList& segments, qint64 rank, const QString& fp) {
    if (rank >= 0 && rank < segments.size() && fingerprint(segments[rank]) == fp)
        return rank;
    for (qsizetype i = 0; i < segments.size(); ++i)
        if (fingerprint(segments[i]) == fp)
            return i;
    return std::nullopt;
}

QString PGNContainer::lineEnding(const QString& text) {
    qsizetype lineFeeds = 0;
    qsizetype afterCR = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++lineFeeds;
            if (i > 0 && text[i - 1] == u'\r')
                ++afterCR;
        }
    }
    return (lineFeeds - afterCR < afterCR) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

QString PGNContainer::applyLineEnding(const QString& text, const QString& ending) {
    QString s = PGNText::normalizeLineBreaks(text);
    if (ending != QLatin1String("\n"))
        s.replace(QLatin1Char('\n'), ending);
    return s;
}

std::optional<PGNContainer::Replacement> PGNContainer::replaceGame(const QString& fileText, qint64 rank,
                                                                   const QString& fp,
                                                                   const QString& newGameText) {
    QStringList segments = split(fileText);
    const std::optional<qint64> index = locate(segments, rank, fp);
    if (!index)
        return std::nullopt;

    const QString& old = segments[*index];
    qsizetype first = 0;
    while (first < old.size() && old[first].isSpace())
        ++first;
    qsizetype last = old.size();
    while (last > first && old[last - 1].isSpace())
        --last;
    // An all-blank segment keeps its white space once, in front.
    const QString leading = old.left(first);
    const QString trailing = old.mid(last);

    const QString body = applyLineEnding(newGameText.trimmed(), lineEnding(fileText));
    segments[*index] = leading + body + trailing;
    return Replacement{segments.join(QString()), *index};
}

} // namespace corvane
