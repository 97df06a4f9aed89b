#pragma once

#include <QString>
#include <QUrl>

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
    void update(qint64 rank, QString fingerprint) {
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

} // namespace corvane
