// Reading whole PGN files: size limit, encodings, and the games they hold.
#include "core/pgn/PGNDocumentImporter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

namespace corvane::PGNDocumentImporter {

namespace {

// Windows-1252 in 0x80–0x9F; 0 marks the five bytes it leaves undefined.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 && byte <= 0x9F) {
            const char16_t code = windows1252High[byte - 0x80];
            if (code == 0)
                return std::nullopt;
            out[i] = QChar(code);
        } else {
            out[i] = QChar(byte);
        }
    }
    return text;
}

} // namespace

std::optional<QString> decodeText(const QByteArray& bytes) {
    if (auto text = decodeUtf8(bytes))
        return text;
    if (auto text = decodeWindows1252(bytes))
        return text;
    return QString::fromLatin1(bytes);
}

QString readFileText(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw PGNDocumentImportError::fileNotFound();
    // Checked before reading, so a huge file is never loaded.
    if (info.size() > maxFileBytes)
        throw PGNDocumentImportError::fileTooLarge(
            QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(file.errorString());
    // A file that grew after the size check is refused all the same.
    if (bytes.size() > maxFileBytes)
        throw PGNDocumentImportError::fileTooLarge(
            QLocale().formattedDataSize(bytes.size(), 1, QLocale::DataSizeSIFormat));
    std::optional<QString> text = decodeText(bytes);
    if (!text)
        throw PGNDocumentImportError::invalidPGN(QStringLiteral("encodage de fichier non reconnu"));
    if (text->trimmed().isEmpty())
        throw PGNDocumentImportError::emptyFile();
    return *std::move(text);
}

} // namespace corvane::PGNDocumentImporter
