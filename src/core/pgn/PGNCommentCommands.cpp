// The commands embedded in PGN comments.
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace corvane::PGNDocumentImporter {

namespace {

// A whole text read as a decimal number, without the locale; white space is not skipped.
std::optional<double> readNumber(QStringView text) {
    // The empty test also protects the read of `*first` below; the cap bounds the work on a long
    // text.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    std::string ascii;
    ascii.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // `from_chars` takes no leading plus, so one is stepped over. The next character is checked
    // first: "+5" gives 5, while "+-5" and "+" alone stay as they are and fail.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// Appends, so several commands in one comment add up. A piece that `fromPgnToken` refuses is
// dropped without losing the others.
template <class Mark> void readTokens(const QString& value, std::vector<Mark>& into) {
    for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (auto mark = Mark::fromPgnToken(PGNText::trimSpacesAndTabs(piece)))
            into.push_back(*std::move(mark));
    }
}

} // namespace

std::optional<double> parseClock(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 3)
        return std::nullopt;
    double seconds = 0;
    for (const QString& piece : pieces) {
        // `readNumber` lets through "inf" and "nan", which `from_chars` accepts, so finiteness is
        // checked here.
        const std::optional<double> value = readNumber(piece);
        // "-0" is negative too.
        if (!value || !std::isfinite(*value) || std::signbit(*value))
            return std::nullopt;
        // Each further part shifts the sum by 60: "1:02:03" goes 1, 62, 3723. A part may exceed
        // 59, so "90:00" gives 5400.
        seconds = seconds * 60 + *value;
    }
    if (!std::isfinite(seconds) || seconds > maxClockSeconds)
        return std::nullopt;
    return seconds;
}

CommentCommands parseCommentCommands(const QString& comment) {
    CommentCommands result;
    if (!comment.contains(QLatin1String("[%"))) {
        result.text = comment;
        return result;
    }
    // The name needs white space after it, and the value ends at the first "]".
    thread_local const QRegularExpression command(QStringLiteral("\\[%(\\w+)\\s+([^\\]]*)\\]"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Index just after the last command; the text between commands is copied from there. A command
    // with any other name is cut out too and stores nothing.
    qsizetype kept = 0;
    for (auto it = command.globalMatch(comment); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result.text += QStringView(comment).mid(kept, match.capturedStart() - kept);
        kept = match.capturedEnd();
        const QString name = match.captured(1);
        const QString value = match.captured(2);
        if (name == QLatin1String("cal")) {
            readTokens(value, result.arrows);
        } else if (name == QLatin1String("csl")) {
            readTokens(value, result.circles);
        } else if (name == QLatin1String("clk")) {
            // Assigned, not merged: the last clock wins, and an unreadable one clears an earlier
            // value.
            result.clockSeconds = parseClock(PGNText::trimSpacesAndTabs(value));
        } else if (name == QLatin1String("bname")) {
            QString branch = PGNText::trimSpacesAndTabs(value);
            if (branch.isEmpty())
                result.branchName.reset();
            else
                result.branchName = std::move(branch);
        }
    }
    result.text += QStringView(comment).mid(kept);
    return result;
}

} // namespace corvane::PGNDocumentImporter
