/*
 * Turns the comment display choice into stored text and back, and steps through its three modes.
 * Reading is strict and falls back to the default, while a one-time migration derives a mode from
 * the older Boolean setting. The migration has to run before the mode is first stored, because an
 * existing mode makes it do nothing.
 */
#include "core/model/CommentDisplayMode.h"

#include "core/settings/Settings.h"
#include <QHashFunctions>

namespace corvane {

namespace {

// A setting that holds a Boolean: a stored bool, its text form, or the numbers 0 and 1.
std::optional<bool> readBoolean(const QVariant& value) {
    // Chosen by stored type because QVariant::toBool accepts too much: it turns a text such as
    // "maybe" into true. Here that text, the text "1" and the number 2 all give nothing.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().toLower();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
        return std::nullopt;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong number = value.toLongLong();
        if (number == 0 || number == 1)
            return number == 1;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

const std::array<CommentDisplayMode, 3>& CommentDisplayMode::allCases() {
    static const std::array<CommentDisplayMode, 3> cases{hidden, compact, article};
    return cases;
}

// Compares with rawValue so that the texts are written down in one place. The match is exact, so
// "Compact" is unknown.
std::optional<CommentDisplayMode> CommentDisplayMode::fromRawValue(const QString& raw) {
    for (const CommentDisplayMode mode : allCases())
        if (mode.rawValue() == raw)
            return mode;
    return std::nullopt;
}

// These texts are what store() saves. Renaming one makes choices saved under the old text read as
// the default.
QString CommentDisplayMode::rawValue() const {
    switch (value_) {
    case hidden:
        return QStringLiteral("hidden");
    case compact:
        return QStringLiteral("compact");
    case article:
        return QStringLiteral("article");
    }
    return {};
}

// 0 and none are opposites here: 0 shows no lines and none sets no limit, so a caller must not
// replace none with 0.
std::optional<int> CommentDisplayMode::lineLimit() const {
    switch (value_) {
    case hidden:
        return 0;
    case compact:
        return 2;
    case article:
        return std::nullopt;
    }
    return std::nullopt;
}

CommentDisplayMode CommentDisplayMode::next() const {
    switch (value_) {
    case hidden:
        return compact;
    case compact:
        return article;
    case article:
        return hidden;
    }
    return compact;
}

CommentDisplayMode CommentDisplayMode::stored() {
    const QVariant value = Settings::shared().value(QString::fromLatin1(storageKey));
    // A missing value or one of another type is not converted but gives the default.
    if (value.typeId() != QMetaType::QString)
        return defaultValue;
    return fromRawValue(value.toString()).value_or(defaultValue);
}

void CommentDisplayMode::store(CommentDisplayMode mode) {
    Settings::shared().setValue(QString::fromLatin1(storageKey), mode.rawValue());
}

void CommentDisplayMode::migrateLegacySetting() {
    Settings& settings = Settings::shared();
    // A mode already chosen must win over the old Boolean. Once store() has written the new key,
    // later calls stop here; the old key is left in place.
    if (settings.contains(QString::fromLatin1(storageKey)))
        return;
    const auto legacy = readBoolean(settings.value(QString::fromLatin1(legacyStorageKey)));
    // Nothing is written for an unreadable value, so stored() goes on giving the default.
    if (!legacy)
        return;
    store(*legacy ? compact : hidden);
}

// Hashing the text agrees with operator==, since equal modes have equal texts. The QString
// argument selects Qt's overload, so this does not call itself.
size_t qHash(CommentDisplayMode mode, size_t seed) {
    return qHash(mode.rawValue(), seed);
}

} // namespace corvane
