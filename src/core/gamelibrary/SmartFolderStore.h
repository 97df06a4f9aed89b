#pragma once

#include "core/gamelibrary/SmartFolder.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace corvane {

class LibrarySavePipeline;

// The library's saved filters. Every change it makes ends with a save request.
class SmartFolderStore final : public QObject {
    Q_OBJECT

  public:
    explicit SmartFolderStore(LibrarySavePipeline& saves, QObject* parent = nullptr);

    const QList<SmartFolder>& smartFolders() const { return smartFolders_; }
    // A write of an equal list notifies nobody.
    void setSmartFolders(QList<SmartFolder> smartFolders);

    // Lookups take the first smart folder with the id.
    std::optional<SmartFolder> smartFolderWithID(const QUuid& id) const;
    // A blank name becomes "Sans titre".
    SmartFolder createSmartFolder(const QString& name, const SmartFolderCriteria& criteria);
    // An unknown id or a blank name changes and saves nothing.
    void renameSmartFolder(const QUuid& id, const QString& name);
    // Saves even when the criteria are unchanged.
    void updateSmartFolderCriteria(const QUuid& id, const SmartFolderCriteria& criteria);
    // Removes every smart folder with the id; saves even when there was none.
    void deleteSmartFolder(const QUuid& id);

  signals:
    void smartFoldersChanged();

  private:
    SmartFolder* find(const QUuid& id);

    LibrarySavePipeline& saves_;
    QList<SmartFolder> smartFolders_;
};

} // namespace corvane
