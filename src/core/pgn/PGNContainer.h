#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane {

// Where a game lies inside a PGN file of several games, so a save can rewrite
// just that game.
class PGNContainerOrigin {
public:
    PGNContainerOrigin(QUrl fileURL, qint64 rank, QString fingerprint)
        : fileURL_(std::move(fileURL)), rank_(rank), fingerprint_(std::move(fingerprint)) {}

    const QUrl& fileURL() const { return fileURL_; }
    // Index of the game's segment in PGNContainer::split of the file's text.
    qint64 rank() const { return rank_; }
    const QString& fingerprint() const { return fingerprint_; }

    // After a save: where the game now lies and what it now reads.
    void update(qint64 rank, QString fingerprint)
    {
        rank_ = rank;
        fingerprint_ = std::move(fingerprint);
    }

    // The URL names this origin's file ("." and ".." resolved; names compared
    // exactly, since file names are case-sensitive here).
    bool sameFile(const QUrl& url) const;

    friend bool operator==(const PGNContainerOrigin&, const PGNContainerOrigin&) = default;

private:
    QUrl fileURL_;
    qint64 rank_;
    QString fingerprint_;
};

// The text of a PGN file seen as a container of games. Pure functions.
namespace PGNContainer {

// Cuts the text into one segment per game; joined with nothing between them
// the segments give the text back exactly. Empty text gives no segment.
QStringList split(const QString& text);

// SHA-256 (hex) of the game text with line endings unified and the ends
// trimmed, so only a change of content changes it.
QString fingerprint(const QString& gameText);

// The segment at `rank` when its fingerprint matches, else the first segment
// with that fingerprint.
std::optional<qint64> locate(const QStringList& segments, qint64 rank, const QString& fingerprint);

// "\r\n" when most line feeds follow a carriage return, else "\n".
QString lineEnding(const QString& text);

// Every line break (CRLF, LF or lone CR) turned into `ending`.
QString applyLineEnding(const QString& text, const QString& ending);

struct Replacement {
    QString text;
    qint64 index;
};

// Puts `newGameText` in place of the located game, keeping the white space
// around it and the file's line ending. Nothing when the game is not found.
std::optional<Replacement> replaceGame(const QString& fileText, qint64 rank, const QString& fingerprint,
                                       const QString& newGameText);

} // namespace PGNContainer

} // namespace corvane
