#pragma once

#include "core/packs/CorvanePack.h"
#include "core/packs/PackExportRequest.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// The values of the pack export form.
struct PackExportDraft {
    static constexpr char16_t defaultCover[] = u"♞";
    // The cover holds at most this many user-perceived characters.
    static constexpr int coverLength = 2;

    QString name;
    QString author;
    QString authorURL;
    QString description;
    QString coverEmoji;
    bool includeFolders = true;
    bool includeTags = true;

    // The form for a request: its name, the remembered author and the site.
    static PackExportDraft prefilled(const PackExportRequest& request, const QString& storedAuthor,
                                     const QString& siteRoot);

    // Both the name and the author hold more than white space.
    bool canCreate() const;
    // The five texts without white space or line ends at either end.
    PackExportDraft trimmed() const;
    // The header of a new pack from the trimmed form; an optional text left
    // empty is none. `language` defaults to the current locale's language.
    PackMetadata makeMetadata(const QUuid& id, qint64 version, const std::optional<QString>& appVersion,
                              const QDateTime& createdAt = QDateTime::currentDateTimeUtc(),
                              const std::optional<QString>& language = currentLanguage()) const;

    // The language part of the current locale ("fr" in the application);
    // none when it has none.
    static std::optional<QString> currentLanguage();
    // The first two extended grapheme clusters of the text.
    static QString coverPrefix(const QString& text);

    bool operator==(const PackExportDraft&) const = default;
};

} // namespace corvane
