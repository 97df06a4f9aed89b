/*
 * Turns one engine evaluation into compact JSON text and back. encode() writes the bytes directly,
 * with the keys in alphabetical order, and PayloadReader walks exactly that form; decode() tries
 * the reader first and falls back on Qt's parser and fromJson(). The writer and the reader share
 * one fixed layout, so a key added, renamed or moved in one must change in the other and in the
 * JSON object pair, or decoding falls to the slow path or refuses the payload. Numbers must be
 * finite throughout, since JSON cannot spell the others.
 */
#include "core/evaluation/CachedEvaluation.h"

#include "core/util/JsonCoding.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace corvane {

namespace {

// Seconds from the 1970 epoch to the 2001 one that timestamps count from: added to go to Unix
// time, subtracted to come back.
constexpr double referenceDateOffset = double(json::referenceDateOffsetSeconds);

// The payload is written straight to text, as QJsonDocument would write it
// (keys in order, compact): building the objects first cost a third of a write.
void appendEscaped(QByteArray& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
    } else if (byte < 0x20) {
        // \b \t \n \f \r, as JSON spells them; 11 has no short form.
        if (byte >= 8 && byte <= 13 && byte != 11) {
            out += '\\';
            // Indexed from byte 8: a line feed, 10, takes index 2 and gives n. The \0 at index 3
            // only holds the place of 11, which the test above keeps out.
            out += "btn\0fr"[byte - 8];
            return;
        }
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    } else {
        // Bytes from 0x80 up are parts of UTF-8 sequences and pass through unescaped, as JSON
        // allows.
        out += c;
    }
}

void appendString(QByteArray& out, const QString& text) {
    out += '"';
    // Keys and moves are ASCII: no UTF-8 copy for them.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : text)
            appendEscaped(out, char(c.unicode()));
    } else {
        for (const char c : text.toUtf8())
            appendEscaped(out, c);
    }
    out += '"';
}

// The key is written without escaping, so it must hold no quote, backslash or control character.
void appendKey(QByteArray& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

// Reads the payload in the form encode() writes, without building JSON
// objects. It gives up (nothing) on anything else — another key order, an
// escape, a null, a missing or unknown key — and decode() then takes the
// general path, so both always agree.
class PayloadReader {
  public:
    // Keeps pointers into the bytes, not a copy: the array must stay alive and unchanged while the
    // reader is used.
    explicit PayloadReader(const QByteArray& bytes) : p_(bytes.constData()), end_(p_ + bytes.size()) {}

    // Each step consumes its text and moves p_ forward, so the order of the tests is the order of
    // the keys in the payload. A failure part way abandons the whole attempt; the reader is not
    // rewound and serves for one call.
    std::optional<CachedEvaluation> read() {
        CachedEvaluation evaluation;
        if (!literal("{\"depth\":") || !integer(evaluation.depth) || !literal(",\"engineVersion\":") ||
            !string(evaluation.engineVersion) || !literal(",\"fenKey\":") || !string(evaluation.fenKey) ||
            !literal(",\"lines\":["))
            return std::nullopt;
        // An empty array closes at once; otherwise at least one line must follow, and each comma
        // must be followed by another, so a trailing comma is refused.
        if (!literal("]")) {
            do {
                CachedLine line;
                if (!literal("{"))
                    return std::nullopt;
                // Scores are optional and may both appear, centipawns first. Each one takes its
                // comma with it, because movesLAN, which is required, always follows.
                if (literal("\"evalCentipawns\":")) {
                    double value = 0;
                    if (!number(value) || !literal(","))
                        return std::nullopt;
                    line.evalCentipawns = value;
                }
                if (literal("\"evalMate\":")) {
                    int value = 0;
                    if (!integer(value) || !literal(","))
                        return std::nullopt;
                    line.evalMate = value;
                }
                if (!literal("\"movesLAN\":["))
                    return std::nullopt;
                if (!literal("]")) {
                    do {
                        QString move;
                        if (!string(move))
                            return std::nullopt;
                        line.movesLAN.append(move);
                    } while (literal(","));
                    if (!literal("]"))
                        return std::nullopt;
                }
                if (!literal("}"))
                    return std::nullopt;
                evaluation.lines.push_back(std::move(line));
            } while (literal(","));
            if (!literal("]"))
                return std::nullopt;
        }
        // The closing brace must be the last byte: even trailing white space leaves p_ short of
        // end_ and sends the payload to the general path.
        if (!literal(",\"multiPV\":") || !integer(evaluation.multiPV) || !literal(",\"timestamp\":") ||
            !number(evaluation.timestamp) || !literal("}") || p_ != end_)
            return std::nullopt;
        return evaluation;
    }

  private:
    // Moves forward only on a full match and otherwise leaves p_ where it was, which lets callers
    // use it to probe for an optional part. The length is compared first, so the view never
    // reaches past end_.
    bool literal(std::string_view text) {
        if (std::size_t(end_ - p_) < text.size() || std::string_view(p_, text.size()) != text)
            return false;
        p_ += text.size();
        return true;
    }

    // Plain ASCII only: an escape, a control character or any other byte
    // sends it to the general path, which also judges the UTF-8.
    bool string(QString& out) {
        if (!literal("\""))
            return false;
        const char* start = p_;
        while (p_ < end_ && *p_ != '"') {
            const auto byte = static_cast<unsigned char>(*p_);
            if (*p_ == '\\' || byte < 0x20 || byte >= 0x80)
                return false;
            ++p_;
        }
        // The text ran out before a closing quote.
        if (p_ == end_)
            return false;
        out = QString::fromUtf8(start, p_ - start);
        ++p_;
        return true;
    }

    // Takes as many digits as there are and answers whether there was at least one.
    bool digits() {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ > start;
    }

    // A finite number in JSON's own grammar: -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?
    bool number(double& out) {
        const char* start = p_;
        // The result is ignored, for the sign is optional.
        literal("-");
        // A leading zero must stand alone: 0.5 passes, 012 is refused.
        if (literal("0")) {
            if (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                return false;
        } else if (!digits()) {
            return false;
        }
        if (literal(".") && !digits())
            return false;
        if (literal("e") || literal("E")) {
            if (!literal("+"))
                literal("-");
            if (!digits())
                return false;
        }
        // The grammar is checked by hand above because from_chars is laxer than JSON: it would
        // take 012 or 1. as numbers. Its own error still matters: 1e999 fits the grammar but
        // overflows a double, and is refused here.
        const auto [last, error] = std::from_chars(start, p_, out);
        return error == std::errc() && last == p_ && std::isfinite(out);
    }

    // A number with no fraction that fits an int, as the general path demands.
    bool integer(int& out) {
        // Read as a double first, so 20, 20.0 and 2e1 all give 20 while 20.5 is refused. The range
        // is tested before the cast, since converting a double outside int's range is undefined.
        double value = 0;
        if (!number(value) || value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
            value > std::numeric_limits<int>::max())
            return false;
        out = int(value);
        return true;
    }

    const char* p_;
    const char* end_;
};

} // namespace

double CachedEvaluation::secondsSince1970() const {
    return timestamp + referenceDateOffset;
}

double CachedEvaluation::now() {
    // The clock's milliseconds become fractional seconds before the shift to the 2001 epoch.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

std::optional<QJsonObject> CachedEvaluation::toJson() const {
    QJsonArray lineArray;
    for (const CachedLine& line : lines) {
        QJsonObject object;
        if (line.evalCentipawns)
            object.insert(QStringLiteral("evalCentipawns"), *line.evalCentipawns);
        if (line.evalMate)
            object.insert(QStringLiteral("evalMate"), *line.evalMate);
        object.insert(QStringLiteral("movesLAN"), QJsonArray::fromStringList(line.movesLAN));
        lineArray.append(object);
    }
    QJsonObject object;
    object.insert(QStringLiteral("fenKey"), fenKey);
    object.insert(QStringLiteral("depth"), depth);
    object.insert(QStringLiteral("multiPV"), multiPV);
    object.insert(QStringLiteral("lines"), lineArray);
    object.insert(QStringLiteral("timestamp"), timestamp);
    object.insert(QStringLiteral("engineVersion"), engineVersion);
    // Checked once on the finished object, so it covers the scores inside the lines as well as the
    // timestamp.
    if (!json::allNumbersFinite(object))
        return std::nullopt;
    return object;
}

// Here the order of the keys does not matter and unknown keys are ignored, unlike in
// PayloadReader.
std::optional<CachedEvaluation> CachedEvaluation::fromJson(const QJsonObject& object) {
    const auto fenKey = json::requiredString(object, QStringLiteral("fenKey"));
    std::optional<int> depth;
    std::optional<int> multiPV;
    const bool integersRead = json::optionalInt(object, QStringLiteral("depth"), depth) &&
                              json::optionalInt(object, QStringLiteral("multiPV"), multiPV);
    const auto timestamp = json::requiredDouble(object, QStringLiteral("timestamp"));
    const auto engineVersion = json::requiredString(object, QStringLiteral("engineVersion"));
    const QJsonValue lines = object.value(QStringLiteral("lines"));
    // The integers are read by the optional reader, so their presence is tested apart from its
    // success: a missing depth or multiPV refuses the object.
    if (!fenKey || !integersRead || !depth || !multiPV || !timestamp || !engineVersion || !lines.isArray())
        return std::nullopt;

    CachedEvaluation evaluation;
    evaluation.fenKey = *fenKey;
    evaluation.depth = *depth;
    evaluation.multiPV = *multiPV;
    evaluation.timestamp = *timestamp;
    evaluation.engineVersion = *engineVersion;
    for (const QJsonValue& lineValue : lines.toArray()) {
        // One bad line refuses the whole evaluation rather than shortening its list, which would
        // no longer match multiPV or the order of the lines.
        if (!lineValue.isObject())
            return std::nullopt;
        const QJsonObject lineObject = lineValue.toObject();
        CachedLine line;
        const auto moves = json::requiredStrings(lineObject, QStringLiteral("movesLAN"));
        if (!moves ||
            !json::optionalDouble(lineObject, QStringLiteral("evalCentipawns"), line.evalCentipawns) ||
            !json::optionalInt(lineObject, QStringLiteral("evalMate"), line.evalMate))
            return std::nullopt;
        line.movesLAN = *moves;
        evaluation.lines.push_back(std::move(line));
    }
    return evaluation;
}

std::optional<QByteArray> CachedEvaluation::encode() const {
    // JSON has no NaN or infinity.
    if (!std::isfinite(timestamp))
        return std::nullopt;
    QByteArray out;
    // Only an estimate that spares reallocations: 20 lines reserve 5120 bytes beyond the 160 and
    // the key. Longer text still makes the array grow.
    out.reserve(160 + fenKey.size() + 64 * qsizetype(lines.size()) * 4);
    out += '{';
    appendKey(out, "depth");
    out += QByteArray::number(depth);
    out += ',';
    appendKey(out, "engineVersion");
    appendString(out, engineVersion);
    out += ',';
    appendKey(out, "fenKey");
    appendString(out, fenKey);
    out += ',';
    appendKey(out, "lines");
    out += '[';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CachedLine& line = lines[i];
        if (i > 0)
            out += ',';
        out += '{';
        if (line.evalCentipawns) {
            // Returning here drops the text begun in out, so a caller never gets a partial
            // payload.
            if (!std::isfinite(*line.evalCentipawns))
                return std::nullopt;
            appendKey(out, "evalCentipawns");
            json::appendNumber(out, *line.evalCentipawns);
            // The comma can be written at once, without knowing whether a mate score comes next,
            // because movesLAN always ends the object.
            out += ',';
        }
        if (line.evalMate) {
            appendKey(out, "evalMate");
            out += QByteArray::number(*line.evalMate);
            out += ',';
        }
        appendKey(out, "movesLAN");
        out += '[';
        for (qsizetype m = 0; m < line.movesLAN.size(); ++m) {
            if (m > 0)
                out += ',';
            appendString(out, line.movesLAN[m]);
        }
        out += "]}";
    }
    out += "],";
    appendKey(out, "multiPV");
    out += QByteArray::number(multiPV);
    out += ',';
    appendKey(out, "timestamp");
    json::appendNumber(out, timestamp);
    out += '}';
    return out;
}

std::optional<CachedEvaluation> CachedEvaluation::decode(const QByteArray& payload) {
    if (auto evaluation = PayloadReader(payload).read())
        return evaluation;
    // Reached when the fast reader gave up, which does not mean the payload is bad: an engine
    // version with an accent or an escape lands here and can still decode.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

} // namespace corvane
