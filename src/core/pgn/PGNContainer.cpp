#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNText.h"

#include "core/util/SHA256Portable.h"

#include "chess/PgnTokenizer.h"

#include <QDir>

#include <algorithm>
#include <string_view>
#include <vector>

namespace corvane {

namespace {

bool isBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t lineStart(std::string_view text, std::size_t offset) {
    while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r')
        --offset;
    return offset;
}

bool onlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isBlankByte);
}

// A line holding nothing but white space lies within the text. An HTML line
// break counts as a line break, as the tokenizer reads it.
bool holdsBlankLine(std::string_view text) {
    int breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (++breaks == 2)
                return true;
        } else if (const std::size_t markup = c == '<' ? chess::htmlLineBreakLength(text, i) : 0) {
            i += markup - 1;
            if (++breaks == 2)
                return true;
        } else if (!isBlankByte(c)) {
            breaks = 0;
        }
    }
    return false;
}

bool isTermination(const chess::PgnToken& t) {
    return t.kind == chess::PgnTokenKind::result ||
           (t.kind == chess::PgnTokenKind::symbol && t.text == "1/2");
}

} // namespace

std::vector<std::size_t> PGNContainer::gameStarts(std::string_view text) {
    std::vector<std::size_t> cuts;
    chess::PgnTokenizer tokens(text);
    std::size_t segmentStart = 0;
    bool movetext = false;
    bool terminated = false;
    bool tagSection = false;
    std::size_t tagEnd = 0; // just after the last tag of the segment
    int depth = 0;
    // The names of the segment's tags; those before blockStart belong to the
    // block before the last blank line, which ends at blockCut.
    std::vector<std::string_view> tagNames;
    std::size_t blockStart = 0;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t blockCut = none;
    auto cut = [&](std::size_t at) {
        if (at > segmentStart) {
            cuts.push_back(at);
            segmentStart = at;
        }
        movetext = terminated = tagSection = false;
        depth = 0;
        tagNames.clear();
        blockStart = 0;
        blockCut = none;
    };
    // A game starts at the start of its line when nothing but blanks precede it there.
    auto startOf = [&](const chess::PgnToken& t) {
        const std::size_t line = lineStart(text, t.offset);
        return onlyBlanks(text.substr(line, t.offset - line)) ? line : t.offset;
    };
    // "[" and a tag name, or, at the start of a line, a tag line that went
    // wrong ("[Round]", "[Date 1924.03.16]"): the reader passes over such a
    // line alone, so it must neither end its game nor start a game of its own.
    auto isTagLine = [&](const chess::PgnToken& t) {
        if (t.kind != chess::PgnTokenKind::tagOpen)
            return false;
        const chess::PgnToken name = tokens.peek();
        if (name.line != t.line)
            return false;
        return name.kind == chess::PgnTokenKind::symbol ||
               (t.lineStart &&
                (name.kind == chess::PgnTokenKind::tagClose || name.kind == chess::PgnTokenKind::string));
    };
    for (;;) {
        const chess::PgnToken t = tokens.next();
        if (t.kind == chess::PgnTokenKind::end)
            break;
        if (t.kind == chess::PgnTokenKind::comment)
            continue;
        if (isTagLine(t)) {
            const std::size_t start = startOf(t);
            const chess::PgnToken name = tokens.peek();
            if (movetext || terminated) {
                cut(start);
            } else if (tagSection && holdsBlankLine(text.substr(tagEnd, start - tagEnd))) {
                blockStart = tagNames.size();
                blockCut = start;
            } else if (cuts.empty() && segmentStart == 0 && start > 0 && onlyBlanks(text.substr(0, start)) &&
                       std::count(text.begin(), text.begin() + std::ptrdiff_t(start), '\n') >= 2) {
                cut(start);
            }
            if (name.kind == chess::PgnTokenKind::symbol) {
                // A tag of the block before the blank line comes again: that
                // block was a game of tags only, whatever tag this block
                // begins with. Blocks without a common tag are one game's
                // tags split by a blank line, as some programs write them.
                const auto previous = tagNames.begin() + std::ptrdiff_t(blockStart);
                if (blockCut != none && std::find(tagNames.begin(), previous, name.text) != previous) {
                    std::vector<std::string_view> names(previous, tagNames.end());
                    cut(blockCut);
                    tagNames = std::move(names);
                }
                tagNames.push_back(name.text);
            }
            tagSection = true;
            // The tag's own tokens on its line, up to its closing bracket.
            tagEnd = t.offset + 1;
            for (chess::PgnToken p = tokens.peek(); p.kind != chess::PgnTokenKind::end && p.line == t.line;
                 p = tokens.peek()) {
                tokens.next();
                tagEnd = tokens.offset();
                if (p.kind == chess::PgnTokenKind::tagClose)
                    break;
            }
            continue;
        }
        if (terminated)
            cut(startOf(t));
        movetext = true;
        blockCut = none;
        if (t.kind == chess::PgnTokenKind::variationOpen)
            ++depth;
        else if (t.kind == chess::PgnTokenKind::variationClose && depth > 0)
            --depth;
        else if (depth == 0 && isTermination(t))
            terminated = true;
    }
    return cuts;
}

namespace {

// UTF-16 length of well-formed UTF-8 bytes.
qsizetype utf16Length(std::string_view utf8) {
    qsizetype units = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

QStringList PGNContainer::split(const QString& text) {
    QStringList segments;
    if (text.isEmpty())
        return segments;
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));
    std::size_t previousByte = 0;
    qsizetype previous = 0;
    for (const std::size_t cut : gameStarts(bytes)) {
        const qsizetype at = previous + utf16Length(bytes.substr(previousByte, cut - previousByte));
        segments.append(text.mid(previous, at - previous));
        previous = at;
        previousByte = cut;
    }
    segments.append(text.mid(previous));
    return segments;
}

QString PGNContainer::fingerprint(const QString& gameText) {
    return fingerprintOfNormalized(PGNText::normalizeLineBreaks(gameText).trimmed().toUtf8());
}

QString PGNContainer::fingerprintOfNormalized(const QByteArray& utf8) {
    return SHA256Portable::hexDigest(utf8);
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
