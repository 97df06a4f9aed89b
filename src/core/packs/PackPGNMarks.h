#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>

namespace corvane::PackPGNMarks {

// The five header tags an installed item keeps, in the order they are written.
inline constexpr QLatin1StringView packIDTag{"PackID"};
inline constexpr QLatin1StringView itemIDTag{"PackItemID"};
inline constexpr QLatin1StringView packVersionTag{"PackVersion"};
inline constexpr QLatin1StringView revisionTag{"PackRevision"};
inline constexpr QLatin1StringView contentHashTag{"PackContentHash"};
inline constexpr std::array<QLatin1StringView, 5> markTags{packIDTag, itemIDTag, packVersionTag, revisionTag,
                                                           contentHashTag};

// Which pack and item an installed copy came from, and its content hash at
// install time.
struct Marks {
    QUuid packID;
    QUuid itemID;
    qint64 packVersion = 1;
    qint64 revision = 1;
    QString contentHash;

    bool operator==(const Marks&) const = default;
};

// The marks the text carries; none without a PackID and a PackItemID that
// are UUIDs. A text whose header lines end in CR LF carries none.
std::optional<Marks> read(QStringView pgn);
// The text with these marks and no others, right after its first run of
// header lines (before everything when it has none).
QString write(const Marks& marks, QStringView pgn);
// The text without mark lines, wherever they stand; CR LF made LF.
QString strip(QStringView pgn);

// The tag name of a header line ("[Name …]" once trimmed of spaces and tabs),
// none for any other line. "[%clk 0:05:00]" is named "%clk".
std::optional<QStringView> headerTagName(QStringView line);
bool isMarkLine(QStringView line);
// Every header line of the text that has a quoted value, by tag name, the
// last line winning; a line runs on across CR LF.
QHash<QString, QString> headerValues(QStringView pgn);

} // namespace corvane::PackPGNMarks
