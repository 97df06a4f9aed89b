#pragma once

#include "core/library/TagColor.h"
#include "core/studies/StudyFolderFiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// The colour a tag is shown in: gray when it has none or one this version
// does not know.
TagColor effectiveColor(const Tag& tag);

// Every tag of the application, in creation order, kept in "tags.json" of the
// data folder. Items carry tag ids; the store never looks at them. Each change
// is written at once; a failed write is dropped and the list kept. Main thread
// only.
class TagsStore : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* fileName = "tags.json";

    // Loads the folder's file; one that cannot be read is no tags.
    explicit TagsStore(const QString& folder, QObject* parent = nullptr);

    const QList<Tag>& allTags() const { return tags_; }
    // In memory only: nothing is written.
    void setAllTags(const QList<Tag>& tags);
    QString folder() const { return folder_; }
    QString filePath() const;

    std::optional<Tag> tag(const QUuid& id) const;
    // The tag of that name (case aside) when one exists, unchanged; else a new
    // one appended and saved. A blank name gives a nameless tag, neither kept
    // nor saved, which callers ignore.
    Tag createTag(const QString& name, std::optional<TagColor> color);
    // Blank names and unknown ids change nothing. Names may repeat.
    void renameTag(const QUuid& id, const QString& name);
    // Nothing clears the colour.
    void setColor(std::optional<TagColor> color, const QUuid& id);
    // Saved even when no tag had the id.
    void deleteTag(const QUuid& id);
    void save() const;

  signals:
    void tagsChanged();

  private:
    void replace(QList<Tag> tags);
    qsizetype indexOf(const QUuid& id) const;

    QString folder_;
    QList<Tag> tags_;
};

} // namespace corvane
