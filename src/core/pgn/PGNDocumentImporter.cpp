// Reading whole PGN files: size limit, encodings, and the games they hold.
#include "core/pgn/PGNDocumentImporter.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNText.h"
#include "core/pgn/PGNTreeBuilder.h"
#include "core/util/CountText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvane::PGNDocumentImporter {

namespace {

// Windows-1252 in 0x80–0x9F; 0 marks the five bytes it leaves undefined.
constexpr char16_t windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

enum class Encoding { utf8, windows1252, latin1 };

// Length of the run of ASCII bytes that starts the data, found eight bytes at
// a time: PGN text is nearly all ASCII, and every byte of a file is looked at
// several times on the way in.
qsizetype asciiPrefix(const unsigned char* data, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < size && data[i] < 0x80)
        ++i;
    return i;
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF),
// fed piece by piece so that a file is checked without being held whole.
class Utf8Validator {
  public:
    void feed(const unsigned char* data, qsizetype size) {
        for (qsizetype i = 0; i < size && valid_; ++i) {
            const unsigned char byte = data[i];
            if (pending_ == 0) {
                if (byte < 0x80) {
                    i += asciiPrefix(data + i, size - i) - 1;
                    continue;
                }
                if (byte >= 0xC2 && byte <= 0xDF) {
                    pending_ = 1;
                    low_ = 0x80;
                    high_ = 0xBF;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    pending_ = 2;
                    low_ = byte == 0xE0 ? 0xA0 : 0x80;
                    high_ = byte == 0xED ? 0x9F : 0xBF;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    pending_ = 3;
                    low_ = byte == 0xF0 ? 0x90 : 0x80;
                    high_ = byte == 0xF4 ? 0x8F : 0xBF;
                } else {
                    valid_ = false;
                }
            } else if (byte < low_ || byte > high_) {
                valid_ = false;
            } else {
                --pending_;
                low_ = 0x80;
                high_ = 0xBF;
            }
        }
    }
    bool valid() const { return valid_ && pending_ == 0; }

  private:
    bool valid_ = true;
    int pending_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

bool isUndefinedInWindows1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F && windows1252High[byte - 0x80] == 0;
}

// Byte to character for the two single-byte encodings; undefined bytes keep their Latin-1 value.
struct SingleByteTable {
    char16_t chars[256];
    explicit SingleByteTable(bool windows1252) {
        for (int byte = 0; byte < 256; ++byte)
            chars[byte] = windows1252 && byte >= 0x80 && byte <= 0x9F && windows1252High[byte - 0x80]
                              ? windows1252High[byte - 0x80]
                              : char16_t(byte);
    }
};

void appendSingleByte(QString& out, const unsigned char* data, qsizetype size, Encoding encoding) {
    static const SingleByteTable windows1252(true);
    static const SingleByteTable latin1(false);
    const char16_t* table = encoding == Encoding::windows1252 ? windows1252.chars : latin1.chars;
    const qsizetype start = out.size();
    out.resize(start + size);
    char16_t* chars = reinterpret_cast<char16_t*>(out.data()) + start;
    for (qsizetype i = 0; i < size; ++i)
        chars[i] = table[data[i]];
}

// The UTF-8 of each byte of a single-byte encoding: its length, then up to three bytes.
struct SingleByteUtf8Table {
    std::array<std::array<char, 4>, 256> codes{};
    explicit SingleByteUtf8Table(const SingleByteTable& chars) {
        for (int byte = 0; byte < 256; ++byte) {
            const char16_t c = chars.chars[byte];
            std::array<char, 4>& code = codes[std::size_t(byte)];
            if (c < 0x80) {
                code = {1, char(c), 0, 0};
            } else if (c < 0x800) {
                code = {2, char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0};
            } else {
                code = {3, char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            }
        }
    }
};

void appendSingleByteAsUtf8(QByteArray& out, const unsigned char* data, qsizetype size, Encoding encoding) {
    static const SingleByteUtf8Table windows1252(SingleByteTable(true));
    static const SingleByteUtf8Table latin1(SingleByteTable(false));
    const auto& codes = encoding == Encoding::windows1252 ? windows1252.codes : latin1.codes;
    const qsizetype start = out.size();
    out.resize(start + 3 * size);
    char* to = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] < 0x80) {
            const qsizetype ascii = asciiPrefix(data + i, size - i);
            std::memcpy(to, data + i, std::size_t(ascii));
            to += ascii;
            i += ascii - 1;
            continue;
        }
        const std::array<char, 4>& code = codes[data[i]];
        to[0] = code[1];
        to[1] = code[2];
        to[2] = code[3];
        to += code[0];
    }
    out.resize(to - out.constData());
}

// The decoded text of a PGN file, handed out piece by piece so that neither the
// bytes nor the text of a large file sit in memory whole. The constructor
// checks the file and chooses the encoding by reading it once.
class FileText {
  public:
    // `checkpoint`, when given, is called before each piece is read; what it throws ends the reading.
    explicit FileText(const QString& path, std::function<void()> checkpoint = {})
        : file_(path), checkpoint_(std::move(checkpoint)) {
        const QFileInfo info(path);
        if (!info.exists())
            throw PGNDocumentImportError::fileNotFound();
        // Checked before reading, so a huge file is never loaded.
        if (info.size() > maxFileBytes)
            throw PGNDocumentImportError::fileTooLarge(dataSizeText(info.size()));
        if (!file_.open(QIODevice::ReadOnly))
            throw PGNFileError(file_.errorString());
        chooseEncoding();
    }

    // Appends the next piece of the text, from at most `maxBytes` bytes, to `out`;
    // false at the end of the file.
    bool readInto(QString& out, qint64 maxBytes = chunkBytes) {
        if (remaining_ <= 0 || !readChunk(maxBytes))
            return false;
        const auto* data = reinterpret_cast<const unsigned char*>(chunk_.constData());
        if (encoding_ == Encoding::utf8)
            out += utf8_(QByteArrayView(chunk_));
        else
            appendSingleByte(out, data, chunk_.size(), encoding_);
        return true;
    }

    // The same text as UTF-8, which readInto would give decoded.
    bool readUtf8Into(QByteArray& out, qint64 maxBytes = chunkBytes) {
        if (remaining_ <= 0 || !readChunk(maxBytes))
            return false;
        const auto* data = reinterpret_cast<const unsigned char*>(chunk_.constData());
        if (encoding_ != Encoding::utf8) {
            appendSingleByteAsUtf8(out, data, chunk_.size(), encoding_);
        } else {
            // Validated UTF-8 decodes to itself, but for the byte-order mark the decoder drops.
            qsizetype skip = 0;
            if (atStart_ && chunk_.startsWith("\xEF\xBB\xBF"))
                skip = 3;
            out.append(chunk_.constData() + skip, chunk_.size() - skip);
        }
        atStart_ = false;
        return true;
    }

  private:
    static constexpr qint64 chunkBytes = 1 << 16;

    bool readChunk(qint64 maxBytes = chunkBytes) {
        if (checkpoint_)
            checkpoint_();
        chunk_.resize(qsizetype(std::min(maxBytes, remaining_)));
        const qint64 read = file_.read(chunk_.data(), chunk_.size());
        if (read < 0 || file_.error() != QFileDevice::NoError)
            throw PGNFileError(file_.errorString());
        chunk_.resize(qsizetype(read));
        remaining_ -= read;
        return read > 0;
    }

    void chooseEncoding() {
        Utf8Validator utf8;
        bool windows1252 = true;
        bool nonSpaceAscii = false;
        qint64 total = 0;
        remaining_ = maxFileBytes + 1;
        while (readChunk()) {
            const auto* data = reinterpret_cast<const unsigned char*>(chunk_.constData());
            total += chunk_.size();
            // A file that grew after the size check is refused all the same.
            if (total > maxFileBytes)
                throw PGNDocumentImportError::fileTooLarge(dataSizeText(total));
            utf8.feed(data, chunk_.size());
            for (qsizetype i = 0; i < chunk_.size(); ++i) {
                const unsigned char byte = data[i];
                if (byte < 0x80 && nonSpaceAscii)
                    i += asciiPrefix(data + i, chunk_.size() - i) - 1;
                else if (byte < 0x80)
                    nonSpaceAscii = nonSpaceAscii || !(byte == ' ' || (byte >= 0x09 && byte <= 0x0D));
                else if (windows1252 && isUndefinedInWindows1252(byte))
                    windows1252 = false;
            }
        }
        encoding_ = utf8.valid() ? Encoding::utf8 : windows1252 ? Encoding::windows1252 : Encoding::latin1;
        rewind(total);
        if (!nonSpaceAscii) {
            // Only white space and non-ASCII characters: decide on the decoded text.
            QString text;
            while (readInto(text)) {
            }
            if (text.trimmed().isEmpty())
                throw PGNDocumentImportError::emptyFile();
            rewind(total);
        }
    }

    void rewind(qint64 total) {
        if (!file_.seek(0))
            throw PGNFileError(file_.errorString());
        remaining_ = total;
        utf8_ = QStringDecoder(QStringDecoder::Utf8);
        atStart_ = true;
    }

    QFile file_;
    std::function<void()> checkpoint_;
    QByteArray chunk_;
    Encoding encoding_ = Encoding::utf8;
    QStringDecoder utf8_{QStringDecoder::Utf8};
    qint64 remaining_ = 0;
    bool atStart_ = true;
};

// Start of the last line of `text` (after its last line break).
std::size_t lastLineStart(std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i)
        if (text[i - 1] == '\n' || text[i - 1] == '\r')
            return i;
    return 0;
}

// Watches a growing UTF-8 text for a line that may be a tag line: one whose
// first character other than white space is "[". Only such a line can start
// a segment. Every non-ASCII byte counts as white space here: a line taken
// for a tag line wrongly only costs a split that cuts nothing.
class TagLineWatch {
  public:
    // Looks at what was added since the last call.
    bool sawTagLine(std::string_view text) {
        bool seen = false;
        for (std::size_t i = scanned_; i < text.size(); ++i) {
            if (!lineStart_)
                i = nextLineBreak(text, i);
            if (i >= text.size())
                break;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\n' || c == '\r') {
                lineStart_ = true;
            } else if (lineStart_ && !(c <= ' ' || c >= 0x80)) {
                seen = seen || c == '[';
                lineStart_ = false;
            }
        }
        scanned_ = text.size();
        return seen;
    }
    // After the text was cut: its last line, still open, is looked at again.
    void restart(std::string_view text) {
        scanned_ = lastLineStart(text);
        lineStart_ = true;
    }

  private:
    // The first "\n" or "\r" from `from` on, eight bytes at a time; the size when none.
    static std::size_t nextLineBreak(std::string_view text, std::size_t from) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        std::size_t i = from;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            const std::uint64_t lf = word ^ (ones * '\n'), cr = word ^ (ones * '\r');
            if (((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs))
                break;
        }
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        return i;
    }

    std::size_t scanned_ = 0;
    bool lineStart_ = true;
};

std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// Cuts the file's UTF-8 text into the segments PGNContainer::split gives for
// the whole text, window by window: every segment but the last of a window is
// final, since a cut depends only on the text before it; the last one is
// carried into the next window. A window that adds no line that could be a
// tag line cannot cut anything, so it is not split at all; and a window whose
// split cuts nothing makes the next one twice as large. Either way a long game
// is not split again and again at every window.
template <class OnSegment> void forEachSegment(FileText& file, OnSegment&& onSegment) {
    constexpr qint64 windowBytes = 1 << 16;
    QByteArray pending;
    int64_t rank = 0;
    qint64 readBytes = windowBytes;
    TagLineWatch watch;
    while (file.readUtf8Into(pending, readBytes)) {
        if (!watch.sawTagLine(viewOf(pending)))
            continue;
        const std::string_view text = viewOf(pending);
        const std::vector<std::size_t> cuts = PGNContainer::gameStarts(text);
        std::size_t previous = 0;
        for (const std::size_t cut : cuts) {
            onSegment(rank++, text.substr(previous, cut - previous), false);
            previous = cut;
        }
        readBytes = cuts.empty() ? std::min<qint64>(readBytes * 2, 1 << 24) : windowBytes;
        if (previous > 0)
            pending.remove(0, qsizetype(previous));
        watch.restart(viewOf(pending));
    }
    // The rest may still hold several games: tagless games end at their result.
    if (pending.isEmpty())
        return;
    const std::string_view text = viewOf(pending);
    std::size_t previous = 0;
    for (const std::size_t cut : PGNContainer::gameStarts(text)) {
        onSegment(rank++, text.substr(previous, cut - previous), false);
        previous = cut;
    }
    onSegment(rank++, text.substr(previous), true);
}

// Length of the white space (as QChar::isSpace sees it) that starts, or ends, UTF-8 text.
std::size_t leadingSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (!(c == ' ' || (c >= '\t' && c <= '\r')))
                break;
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + std::size_t(length) > text.size())
            break;
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
        if (!QChar::isSpace(code))
            break;
        i += std::size_t(length);
    }
    return i;
}

std::size_t trailingSpace(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80) {
            if (!(c == ' ' || (c >= '\t' && c <= '\r')))
                break;
            --end;
            continue;
        }
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (leadingSpace(text.substr(start, end - start)) != end - start)
            break;
        end = start;
    }
    return text.size() - end;
}

// A segment's UTF-8 as it is parsed and fingerprinted: trimmed, its line breaks "\n".
QByteArray normalizedGameText(std::string_view segment) {
    const std::size_t lead = leadingSpace(segment);
    segment.remove_prefix(lead);
    if (!segment.empty())
        segment.remove_suffix(trailingSpace(segment));
    QByteArray text(segment.data(), qsizetype(segment.size()));
    if (text.contains('\r')) {
        text.replace("\r\n", "\n");
        if (text.contains('\r')) {
            text.replace("\r\n", "\n");
            text.replace('\r', '\n');
        }
    }
    return text;
}

// Ties a parsed document to its source before it is handed over: its rank,
// its segment's text (trimmed, line breaks "\n", UTF-8), and whether the
// source has several segments.
using Prepare =
    std::function<void(GameDocument&, int64_t rank, const QByteArray& game, bool severalSegments)>;

// Parses the games of a text segment by segment, within a maximum, handing
// each document over as soon as it is built.
class GameReader {
  public:
    GameReader(int64_t maximum, std::function<void(IndexedGameDocument)> take, Prepare prepare = {})
        : maximum_(std::max<int64_t>(maximum, 0)), take_(std::move(take)), prepare_(std::move(prepare)) {}

    // A segment's UTF-8 text.
    void add(int64_t rank, std::string_view segment, bool severalSegments = false) {
        const QByteArray utf8 = normalizedGameText(segment);
        if (utf8.isEmpty())
            return;
        // Games past the maximum are counted, never parsed.
        if (++total_ > maximum_)
            return;
        std::shared_ptr<GameDocument> document;
        setCurrentGameNumber(total_);
        try {
            document = parseNormalized(utf8, true);
        } catch (const PGNDocumentImportError& error) {
            setCurrentGameNumber(0);
            if (total_ == 1)
                firstError_ = error;
            return;
        }
        setCurrentGameNumber(0);
        if (prepare_)
            prepare_(*document, rank, utf8, severalSegments);
        take_(IndexedGameDocument{rank, std::move(document)});
        ++taken_;
    }

    // Games of the text, those past the maximum included.
    int64_t total() const { return total_; }

    // Throws when no game could be read; warns when games were left out,
    // unless the caller reports that itself.
    int64_t finish(bool warnTruncation = true) {
        const int64_t kept = std::min(total_, maximum_);
        if (taken_ == 0) {
            // A text of one game fails with that game's own error.
            if (kept == 1 && firstError_)
                throw *firstError_;
            throw PGNDocumentImportError::invalidPGN(QStringLiteral("Aucune partie lisible"));
        }
        if (kept < total_ && warnTruncation)
            warn(truncationWarning({maximum_, total_}));
        return taken_;
    }

  private:
    int64_t maximum_;
    std::function<void(IndexedGameDocument)> take_;
    Prepare prepare_;
    int64_t total_ = 0;
    int64_t taken_ = 0;
    std::optional<PGNDocumentImportError> firstError_;
};

// Ends the batch on every way out of an import, failures included.
class BatchScope {
  public:
    explicit BatchScope(const QString& source) { beginBatch(source); }
    ~BatchScope() { endBatch(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

} // namespace

std::optional<QString> decodeText(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    Utf8Validator utf8;
    utf8.feed(data, bytes.size());
    if (utf8.valid())
        return QStringDecoder(QStringDecoder::Utf8).decode(bytes);
    const bool windows1252 = std::none_of(data, data + bytes.size(), isUndefinedInWindows1252);
    QString text;
    appendSingleByte(text, data, bytes.size(), windows1252 ? Encoding::windows1252 : Encoding::latin1);
    return text;
}

QString readFileText(const QString& path) {
    FileText file(path);
    QString text;
    while (file.readInto(text)) {
    }
    return text;
}

std::vector<IndexedGameDocument> parseAllIndexed(const QString& text, int64_t maximum) {
    std::vector<IndexedGameDocument> result;
    GameReader reader(maximum, [&result](IndexedGameDocument game) { result.push_back(std::move(game)); });
    const QStringList segments = PGNContainer::split(text);
    for (qsizetype rank = 0; rank < segments.size(); ++rank)
        reader.add(rank, viewOf(segments[rank].toUtf8()));
    reader.finish();
    return result;
}

std::vector<std::shared_ptr<GameDocument>> parseAll(const QString& text, int64_t maximum) {
    std::vector<std::shared_ptr<GameDocument>> result;
    for (IndexedGameDocument& game : parseAllIndexed(text, maximum))
        result.push_back(std::move(game.document));
    return result;
}

int64_t importFileEach(const QUrl& fileURL, int64_t maximum,
                       const std::function<void(std::shared_ptr<GameDocument>)>& take) {
    return importFileEach(fileURL, maximum, take, nullptr);
}

int64_t countGames(const QUrl& fileURL) {
    FileText file(fileURL.toLocalFile());
    int64_t count = 0;
    forEachSegment(file, [&count](int64_t, std::string_view text, bool) {
        count += normalizedGameText(text).isEmpty() ? 0 : 1;
    });
    return count;
}

int64_t importFileEach(const QUrl& fileURL, int64_t maximum,
                       const std::function<void(std::shared_ptr<GameDocument>)>& take, FileCounts* counts,
                       const std::function<void()>& checkpoint) {
    FileText file(fileURL.toLocalFile(), checkpoint);
    BatchScope batch(QFileInfo(fileURL.toLocalFile()).fileName());
    GameReader reader(
        maximum, [&take](IndexedGameDocument game) { take(std::move(game.document)); },
        [&fileURL](GameDocument& document, int64_t rank, const QByteArray& game, bool severalSegments) {
            document.setFileURL(fileURL);
            // A file of one segment is saved whole, so its game needs no place in it.
            if (severalSegments)
                document.setContainerOrigin(
                    PGNContainerOrigin(fileURL, rank, PGNContainer::fingerprintOfNormalized(game)));
        });
    forEachSegment(file, [&reader](int64_t rank, std::string_view text, bool last) {
        reader.add(rank, text, !last || rank > 0);
    });
    const int64_t taken = reader.finish(counts == nullptr);
    if (counts)
        *counts = FileCounts{std::min(reader.total(), std::max<int64_t>(maximum, 0)), reader.total(),
                             batchPartialGames()};
    return taken;
}

QString truncationWarning(const FileCounts& counts) {
    return QStringLiteral("Fichier tronqué : seules les %1 premières parties sur %2 ont été importées")
        .arg(groupedNumber(counts.kept), groupedNumber(counts.total));
}

std::vector<std::shared_ptr<GameDocument>> importFile(const QUrl& fileURL) {
    std::vector<std::shared_ptr<GameDocument>> documents;
    importFileEach(fileURL, maxGames, [&documents](std::shared_ptr<GameDocument> document) {
        documents.push_back(std::move(document));
    });
    return documents;
}

} // namespace corvane::PGNDocumentImporter
