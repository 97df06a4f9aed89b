#include "core/studies/StudiesStore.h"

#include "core/storage/AppDataDirectory.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

namespace corvane {

namespace {

constexpr qint64 headerLimit = 8192;

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> wholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeUtf8(file.readAll());
}

QString beforeBlankLine(const QString& text) {
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    return blank < 0 ? text : text.left(blank);
}

QString trimSpacesAndTabs(QStringView line) {
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start).toString();
}

// The text between the first and the last double quote, when they differ.
std::optional<QString> quoted(const QString& line) {
    const qsizetype first = line.indexOf(u'"');
    const qsizetype last = line.lastIndexOf(u'"');
    if (first < 0 || last <= first)
        return std::nullopt;
    return line.mid(first + 1, last - first - 1);
}

} // namespace

StudiesStore::StudiesStore(std::optional<QString> folder, bool positionIndexEnabled, QObject* parent)
    : QObject(parent),
      folder_(folder ? *folder : QDir(appDataDirectory()).filePath(QStringLiteral("Studies"))),
      drillState_(&RepertoirePerformance::shared()), positionIndex_(folder_, positionIndexEnabled) {
    ensureFolder();
}

void StudiesStore::setEntries(QList<StudyEntry> entries) {
    if (entries == entries_)
        return;
    entries_ = std::move(entries);
    emit entriesChanged();
}

void StudiesStore::ensureFolder() {
    QDir().mkpath(folder_);
}

void StudiesStore::reload() {
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QList<StudyEntry> entries;
    for (const QFileInfo& info : files) {
        if (info.suffix().toLower() == QLatin1String("pgn"))
            entries.push_back(entryForFile(info.filePath()));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    setEntries(std::move(entries));
}

StudyEntry StudiesStore::entryForFile(const QString& path) const {
    const QFileInfo info(path);
    StudyEntry entry;
    const QDateTime modified = info.lastModified().toUTC();
    entry.modifiedAt = modified.isValid() ? modified : QDateTime::currentDateTimeUtc();
    const std::optional<QString> header = readHeader(path);
    std::optional<QString> title = header ? headerTitle(*header) : std::nullopt;
    entry.title = title && !title->isEmpty() ? *title : info.completeBaseName();
    if (header)
        entry.studyColor = headerStudyColor(*header);
    entry.fileURL = QDir(folder_).filePath(info.fileName());
    entry.id = studyID(info.fileName());
    return entry;
}

QUuid StudiesStore::studyID(const QString& fileName) {
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1);
    return QUuid::fromRfc4122(digest.left(16));
}

std::optional<QString> StudiesStore::readHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wholeFile(path);
    const QByteArray bytes = file.read(headerLimit);
    file.close();
    std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return wholeFile(path);
    if (text->contains(QStringLiteral("\n\n")) || bytes.size() < headerLimit)
        return text;
    return wholeFile(path);
}

std::optional<QString> StudiesStore::headerTitle(const QString& header) {
    for (const QString& piece : beforeBlankLine(header).split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimSpacesAndTabs(piece);
        if (!line.startsWith(QLatin1String("[Event")))
            continue;
        if (auto value = quoted(line))
            return value;
    }
    return std::nullopt;
}

std::optional<chess::Color> StudiesStore::headerStudyColor(const QString& header) {
    QString text = beforeBlankLine(header);
    for (QChar separator :
         {QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x85), QChar(0x0B), QChar(0x0C)})
        text.replace(separator, u'\n');
    for (const QString& piece : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimSpacesAndTabs(piece);
        if (!line.startsWith(QLatin1String("[StudyColor")))
            continue;
        const std::optional<QString> value = quoted(line);
        if (!value)
            continue;
        const QString lower = value->toLower();
        if (lower.startsWith(u'w'))
            return chess::Color::white;
        if (lower.startsWith(u'b'))
            return chess::Color::black;
    }
    return std::nullopt;
}

} // namespace corvane
