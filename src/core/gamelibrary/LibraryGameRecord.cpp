/*
 * Builds a library record from a game document. makeLibraryGame drives the helpers: tags are
 * copied or read strictly, the game's web address decides the platform, and the document is
 * exported to PGN text to be kept in the record. A tag that is missing or does not read leaves its
 * field empty and never stops the record from being made.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNExporter.h"

#include <QDate>
#include <QRegularExpression>
#include <QUuid>

namespace corvane {

namespace {

std::optional<QUrl> webURL(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

std::optional<QString> otherTag(const GameTags& tags, const QString& name) {
    const auto it = tags.other.constFind(name);
    if (it == tags.other.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> platformOf(const std::optional<QUrl>& url) {
    const QString host = url ? url->host().toLower() : QString();
    if (host.contains(u"lichess.org"))
        return QStringLiteral("lichess");
    if (host.contains(u"chess.com"))
        return QStringLiteral("chesscom");
    return std::nullopt;
}

} // namespace

// A Link tag decides alone: when it is present but no web address, the result is empty and the
// site tag is not tried.
std::optional<QUrl> GameLibrary::documentURL(const GameDocument& document) {
    const GameTags& tags = document.tags();
    if (const auto link = otherTag(tags, QStringLiteral("Link")))
        return webURL(*link);
    if (tags.site == u"?")
        return std::nullopt;
    return webURL(tags.site);
}

std::optional<QDateTime> GameLibrary::parsePGNDate(const QString& text) {
    if (text.isEmpty() || text == u"?")
        return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy.MM.dd"));
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

// The pattern keeps out text such as "1500?" and the surrounding blanks that toLongLong would
// accept. Digits too many for 64 bits pass the pattern but fail on ok.
std::optional<qint64> GameLibrary::parseRating(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[+-]?\\d+$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Each call makes a new id, so the same document given twice yields two records; duplicates are
// not looked for here.
LibraryGame GameLibrary::makeLibraryGame(const GameDocument& document, const QDateTime& now) {
    const GameTags& tags = document.tags();
    const std::optional<QUrl> url = documentURL(document);
    const auto rating = [&](const char* name) -> std::optional<qint64> {
        const auto text = otherTag(tags, QString::fromLatin1(name));
        return text ? parseRating(*text) : std::nullopt;
    };
    LibraryGame game(QUuid::createUuid(), std::nullopt, {}, tags.white, tags.black, rating("WhiteElo"),
                     rating("BlackElo"), otherTag(tags, QStringLiteral("TimeControl")),
                     GameResultInfo::rawValue(tags.result), parsePGNDate(tags.date),
                     otherTag(tags, QStringLiteral("ECO")), otherTag(tags, QStringLiteral("Opening")),
                     std::nullopt, std::nullopt, platformOf(url), url, PGNExporter::exportGame(document), now,
                     std::nullopt);
    // The moves are at hand now: the opening shows from the first view, and
    // the pass at the next launch has nothing to do for the game.
    if (const auto opening = OpeningClassifier::classify(document, ECODatabase::shared()))
        game.applyOpening(*opening);
    return game;
}

} // namespace corvane
