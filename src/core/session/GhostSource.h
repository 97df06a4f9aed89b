#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace corvane {

// Where ghost lines come from: the engine, one study file, a folder of
// studies, a library folder (collection), the opening book, the engine's
// review of the current move, or the game's own tree.
class GhostSource {
  public:
    enum class Kind { engine, study, folder, collection, book, review, tree };

    static GhostSource engine() { return GhostSource(Kind::engine); }
    static GhostSource study(const QUrl& url) { return GhostSource(Kind::study, url); }
    static GhostSource folder(const QUuid& id) { return GhostSource(Kind::folder, {}, id); }
    static GhostSource collection(const QUuid& id) { return GhostSource(Kind::collection, {}, id); }
    static GhostSource book() { return GhostSource(Kind::book); }
    static GhostSource review() { return GhostSource(Kind::review); }
    static GhostSource tree() { return GhostSource(Kind::tree); }

    Kind kind() const { return kind_; }
    // Set for a study only.
    const QUrl& url() const { return url_; }
    // Set for a folder or a collection only.
    const QUuid& id() const { return id_; }

    // The text naming the group of lines: "study:<path>", "folder:<UUID>",
    // "collection:<UUID>", "engine", "book", "review" or "tree".
    QString zoneKey() const;
    // The name of the symbol shown beside the source's badge ("cpu", "book" …).
    QString symbolName() const;

    friend bool operator==(const GhostSource&, const GhostSource&) = default;

  private:
    explicit GhostSource(Kind kind, QUrl url = {}, QUuid id = {})
        : kind_(kind), url_(std::move(url)), id_(id) {}

    Kind kind_;
    QUrl url_;
    QUuid id_;
};

// The case's declaration index, then the payload.
inline size_t qHash(const GhostSource& source, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(source.kind()), source.url(), source.id());
}

} // namespace corvane
