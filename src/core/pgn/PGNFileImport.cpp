// Reading whole PGN files: size limit, encodings, and the games they hold.
#include "core/pgn/PGNDocumentImporter.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"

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

// Strict UTF-8 read: one malformed sequence rejects the whole text, which sends decodeText on to
// the next encoding. The Stateless flag makes a sequence cut off at the end of the bytes count as
// an error too, instead of being held over for a later call.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is lazy and runs on the conversion to QString, so the explicit type matters: with
    // auto, hasError would be asked before a single byte was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Each byte yields exactly one UTF-16 unit, so the text is sized up front and filled in place.
// Outside 0x80–0x9F the byte value is already the code point: 0xE9 becomes U+00E9.
std::optional<QString> decodeWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 && byte <= 0x9F) {
            // For example, 0x92 reads entry 18, U+2019, while 0x81 reads entry 1, which is 0, and
            // the whole text is refused.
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

// The order matters: UTF-8 is the strict test, while Windows-1252 would accept nearly any UTF-8
// text and garble it, reading the bytes C3 A9 as two characters instead of "é". Latin-1 comes last
// because it maps every byte.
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
    // readAll returns whatever it got before a failure, so only the error state tells a partial
    // read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(file.errorString());
    // A file that grew after the size check is refused all the same.
    if (bytes.size() > maxFileBytes)
        throw PGNDocumentImportError::fileTooLarge(
            QLocale().formattedDataSize(bytes.size(), 1, QLocale::DataSizeSIFormat));
    std::optional<QString> text = decodeText(bytes);
    if (!text)
        throw PGNDocumentImportError::invalidPGN(QStringLiteral("encodage de fichier non reconnu"));
    // Trimming serves only this test; the caller gets the text with its outer whitespace intact.
    if (text->trimmed().isEmpty())
        throw PGNDocumentImportError::emptyFile();
    return *std::move(text);
}

namespace {

// Ends the batch on every way out of an import, failures included.
class BatchScope {
public:
    BatchScope() { beginBatch(); }
    ~BatchScope() { endBatch(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

} // namespace

// Blank segments use up no part of the maximum, but unreadable games do. With five segments, the
// second blank, and a maximum of 3, the games have ranks 0, 2, 3 and 4 and the first three are
// tried; if one fails to parse, take is called twice and 2 is returned. An exception from take
// itself ends the import.
int64_t parseSegments(const QStringList& segments, int64_t maximum,
                      const std::function<void(IndexedGameDocument)>& take) {
    struct Game {
        int64_t rank;
        QString text;
    };
    std::vector<Game> games;
    for (qsizetype rank = 0; rank < segments.size(); ++rank) {
        QString text = segments[rank];
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text = text.trimmed();
        // The rank counts blank segments as well, so it still indexes the caller's list.
        if (!text.isEmpty())
            games.push_back(Game{rank, std::move(text)});
    }
    const auto total = static_cast<int64_t>(games.size());
    // Games past the maximum are never parsed.
    const int64_t kept = std::min(total, std::max<int64_t>(maximum, 0));
    int64_t taken = 0;
    for (int64_t i = 0; i < kept; ++i) {
        std::shared_ptr<GameDocument> document;
        try {
            document = parse(games[size_t(i)].text);
        } catch (const PGNDocumentImportError&) {
            // With a single game to try, its own error says more than the general one thrown
            // below.
            if (kept == 1)
                throw;
            continue;
        }
        // Drops this copy of the text before the next game is parsed, so texts and built documents
        // don't pile up together.
        games[size_t(i)].text.clear();
        take(IndexedGameDocument{games[size_t(i)].rank, std::move(document)});
        ++taken;
    }
    if (taken == 0)
        throw PGNDocumentImportError::invalidPGN(QStringLiteral("No valid games"));
    if (kept < total)
        warn(QStringLiteral("Fichier tronqué : seules les %1 premières parties sur %2 ont été importées")
                 .arg(maximum)
                 .arg(total));
    return taken;
}

std::vector<IndexedGameDocument> parseAllIndexed(const QString& text, int64_t maximum) {
    std::vector<IndexedGameDocument> result;
    parseSegments(PGNContainer::split(text), maximum,
                  [&result](IndexedGameDocument game) { result.push_back(std::move(game)); });
    return result;
}

std::vector<std::shared_ptr<GameDocument>> parseAll(const QString& text, int64_t maximum) {
    std::vector<std::shared_ptr<GameDocument>> result;
    for (IndexedGameDocument& game : parseAllIndexed(text, maximum))
        result.push_back(std::move(game.document));
    return result;
}

// Hands over games one at a time, so the caller decides how many stay in memory. The file is read
// before the batch opens, so a read failure never starts one.
int64_t importFileEach(const QUrl& fileURL, int64_t maximum,
                       const std::function<void(std::shared_ptr<GameDocument>)>& take) {
    const QString text = readFileText(fileURL.toLocalFile());
    BatchScope batch;
    const QStringList segments = PGNContainer::split(text);
    return parseSegments(segments, maximum, [&](IndexedGameDocument game) {
        game.document->setFileURL(fileURL);
        // A file of one segment is saved whole, so its game needs no place in it.
        if (segments.size() > 1 && game.rank >= 0 && game.rank < segments.size())
            game.document->setContainerOrigin(
                PGNContainerOrigin(fileURL, game.rank, PGNContainer::fingerprint(segments[game.rank])));
        take(std::move(game.document));
    });
}

std::vector<std::shared_ptr<GameDocument>> importFile(const QUrl& fileURL) {
    std::vector<std::shared_ptr<GameDocument>> documents;
    importFileEach(fileURL, maxGames,
                   [&documents](std::shared_ptr<GameDocument> document) { documents.push_back(std::move(document)); });
    return documents;
}

} // namespace corvane::PGNDocumentImporter
