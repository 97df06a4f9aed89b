// Small packs the pack suites share.
#pragma once

#include "core/packs/CorvanePack.h"
#include "core/packs/PackBuilder.h"

#include <QJsonObject>

#include <functional>
#include <ostream>
#include <string>

// Failures show texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace corvane::test {

QUuid uuid(const char* text);

// One study in one folder with one tag: the pack of tests/data/packs/example.corvane.
CorvanePack examplePack();

PackDraftItem draft(PackItemKind kind, const QString& title, const QString& pgn,
                    std::optional<QString> folderPath = std::nullopt, QStringList tags = {});

// The example pack's JSON once `edit` has changed it.
QByteArray editedExample(const std::function<void(QJsonObject& root)>& edit);
// Runs `edit` on the object at `key` of `object` (or on its array's element `index`).
void editObject(QJsonObject& object, const QString& key, const std::function<void(QJsonObject&)>& edit);
void editElement(QJsonObject& object, const QString& key, qsizetype index,
                 const std::function<void(QJsonObject&)>& edit);

// The description of the PackError that decoding throws; empty when it succeeds.
std::string decodeFailure(const QByteArray& bytes);

} // namespace corvane::test
