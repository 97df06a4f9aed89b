/*
 * Keeps the tag list in memory and mirrors it to one JSON file. An edit works on a copy of the
 * list and hands it to replace(), which swaps it in and emits tagsChanged(); save() follows, so
 * handlers run before the file is written. setAllTags() stops after the swap.
 */
#include "core/studies/TagsStore.h"

#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/RandomUuid.h"

#include <QDir>

#include <algorithm>

namespace corvane {

TagColor effectiveColor(const Tag& tag) {
    return tag.colorID ? TagColors::fromRaw(*tag.colorID).value_or(TagColor::gray) : TagColor::gray;
}

TagsStore::TagsStore(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {
    removeInterruptedSavesIn(folder_);
    // Assigned directly rather than through replace(), since nobody can be connected to the signal
    // during construction.
    tags_ = CodableFileStore::load<QList<Tag>>(filePath(), &studyfiles::decodeTags).value_or(QList<Tag>());
}

QString TagsStore::filePath() const {
    return QDir(folder_).filePath(QString::fromLatin1(fileName));
}

void TagsStore::setAllTags(const QList<Tag>& tags) {
    // An equal list emits nothing, so a handler that sets the same list again does not loop.
    if (tags != tags_)
        replace(tags);
}

void TagsStore::replace(QList<Tag> tags) {
    tags_ = std::move(tags);
    emit tagsChanged();
}

qsizetype TagsStore::indexOf(const QUuid& id) const {
    // The const view keeps the search from detaching the implicitly shared list.
    const auto found = std::ranges::find(std::as_const(tags_), id, &Tag::id);
    return found == tags_.cend() ? -1 : found - tags_.cbegin();
}

std::optional<Tag> TagsStore::tag(const QUuid& id) const {
    const qsizetype index = indexOf(id);
    return index < 0 ? std::nullopt : std::optional<Tag>(tags_.at(index));
}

Tag TagsStore::createTag(const QString& name, std::optional<TagColor> color) {
    const QString trimmed = name.trimmed();
    Tag tag{.id = randomUuid(),
            .name = trimmed,
            .colorID = std::nullopt,
            .createdAt = QDateTime::currentDateTimeUtc()};
    if (trimmed.isEmpty())
        return tag;
    // The first match wins and the requested colour is ignored: " Endgame " finds a stored
    // "endgame" and returns it with its own colour.
    const auto existing = std::ranges::find_if(std::as_const(tags_), [&](const Tag& other) {
        return other.name.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    if (existing != tags_.cend())
        return *existing;
    if (color)
        tag.colorID = TagColors::rawValue(*color);
    QList<Tag> tags = tags_;
    tags.append(tag);
    replace(std::move(tags));
    save();
    return tag;
}

void TagsStore::renameTag(const QUuid& id, const QString& name) {
    const QString trimmed = name.trimmed();
    const qsizetype index = indexOf(id);
    if (trimmed.isEmpty() || index < 0)
        return;
    QList<Tag> tags = tags_;
    tags[index].name = trimmed;
    replace(std::move(tags));
    save();
}

void TagsStore::setColor(std::optional<TagColor> color, const QUuid& id) {
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QList<Tag> tags = tags_;
    tags[index].colorID = color ? std::optional(TagColors::rawValue(*color)) : std::nullopt;
    replace(std::move(tags));
    save();
}

void TagsStore::deleteTag(const QUuid& id) {
    QList<Tag> tags = tags_;
    // Without a match the list stays equal, yet replace() still emits tagsChanged().
    tags.removeIf([&](const Tag& tag) { return tag.id == id; });
    replace(std::move(tags));
    save();
}

void TagsStore::save() const {
    CodableFileStore::save(tags_, filePath(), &studyfiles::encodeTags);
}

} // namespace corvane
