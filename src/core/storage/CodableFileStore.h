#pragma once

#include "concurrency/Hook.h"

#include <QByteArray>
#include <QFileDevice>
#include <QJsonDocument>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace corvane {

// Reads a JSON file into a value and writes a value to a JSON file. Nothing
// is thrown: a failed read gives nothing, a failed write gives false.
//
// A file that exists but cannot be decoded is copied aside as
// "<name>.corrupt-<seconds since 1970>" before nothing is returned, so the
// caller may start empty and save over it. When it could not be read, or its
// copy could not be made, later saves to that path are refused until it reads
// again: what could not be kept is never overwritten.
class CodableFileStore {
  public:
    CodableFileStore() = delete;

    // decode: (const QByteArray&) -> std::optional<T>
    template <class T, class Decode> static std::optional<T> load(const QString& path, Decode&& decode) {
        std::optional<T> value;
        readAndDecode(path, [&](const QByteArray& bytes) {
            value = decode(bytes);
            return value.has_value();
        });
        return value;
    }

    // encode: (const T&) -> std::optional<QByteArray>
    template <class T, class Encode> static bool save(const T& value, const QString& path, Encode&& encode) {
        std::optional<QByteArray> bytes = encode(value);
        return bytes && writeAtomically(path, *bytes);
    }

    // A JSON object or array.
    static std::optional<QJsonDocument> loadJson(const QString& path);
    static bool saveJson(const QJsonDocument& document, const QString& path);

    // writeFileAtomically, refused for a file this run could neither read nor
    // set aside (`errorNumber` then 0).
    static bool writeAtomically(const QString& path, const QByteArray& bytes,
                                std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                                int* errorNumber = nullptr);

    // "<path>.corrupt-<seconds>".
    static QString corruptPath(const QString& path, qint64 secondsSince1970);

    // Reads a whole file: nothing when it cannot be opened or read to its end.
    // Tests install one that fails as a missing permission or a bad disk would.
    static Hook<std::optional<QByteArray>(const QString& path)>& fileReader();

  private:
    static void readAndDecode(const QString& path, const std::function<bool(const QByteArray&)>& decode);
};

} // namespace corvane
