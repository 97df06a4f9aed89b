/*
 * Turns the tokens of an engine's info line into typed optional fields, and those fields into
 * readable text. parse() keeps one current keyword: values of several tokens gather in pending
 * objects until the next keyword or the end of the tokens, while single-token values go through
 * typedValue() and are stored at once. Both ways end in setField(), which clears a field when the
 * value's type does not fit it. Ranges are not checked while parsing; impossibleValue() does that
 * as a separate step.
 */
#include "stockfish/EngineInfo.h"

#include "stockfish/UciText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace corvane::stockfish {

namespace {

// keyText() and keyFromText() convert by position, so this order must match the numbering of Key.
// A missing entry would still compile and leave an empty text at the end.
constexpr std::array<std::string_view, EngineInfo::keyCount> keyTexts = {
    "depth",  "seldepth", "time",           "nodes",      "pv",       "multipv",
    "score",  "currmove", "currmovenumber", "hashfull",   "nps",      "tbhits",
    "sbhits", "cpuload",  "string",         "refutation", "currline",
};

// Must agree with integerField(): a key listed only here would have its number parsed and then
// dropped by setField(). hashfull is absent because it is read as a real number.
bool isIntegerKey(EngineInfo::Key key) {
    using K = EngineInfo::Key;
    switch (key) {
    case K::depth:
    case K::seldepth:
    case K::time:
    case K::nodes:
    case K::multipv:
    case K::currmovenumber:
    case K::nps:
    case K::tbhits:
    case K::sbhits:
    case K::cpuload:
        return true;
    default:
        return false;
    }
}

// Null means the key has no integer field, which sends setField() on to its switch. The pointer
// refers into info and lives no longer than it does.
std::optional<std::int64_t>* integerField(EngineInfo& info, EngineInfo::Key key) {
    using K = EngineInfo::Key;
    switch (key) {
    case K::depth:
        return &info.depth;
    case K::seldepth:
        return &info.seldepth;
    case K::time:
        return &info.time;
    case K::nodes:
        return &info.nodes;
    case K::multipv:
        return &info.multipv;
    case K::currmovenumber:
        return &info.currmovenumber;
    case K::nps:
        return &info.nps;
    case K::tbhits:
        return &info.tbhits;
    case K::sbhits:
        return &info.sbhits;
    case K::cpuload:
        return &info.cpuload;
    default:
        return nullptr;
    }
}

// Copies the value when it holds T, else clears the field.
template <class T> void assignIf(std::optional<T>& field, const InfoValue& value) {
    // The held type must match exactly. Nothing is converted, so an integer offered to a real
    // field clears it.
    if (const T* v = std::get_if<T>(&value))
        field = *v;
    else
        field.reset();
}

using uci::appendInteger;

locale_t cLocale() {
    // Made once and kept for the life of the process, so that the decimal separator is a point
    // whatever locale the program has set.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

} // namespace

// Accepts an optional sign followed by digits and nothing else: "+12" gives 12, while "", "-" and
// "12a" give nothing.
std::optional<std::int64_t> parseInfoInteger(std::string_view text) {
    std::size_t digitsStart = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        digitsStart = 1;
    // Catches the empty text as well as a lone sign, which also makes reading text[0] further down
    // valid.
    if (digitsStart == text.size())
        return std::nullopt;
    // Without this check "+-5" would be read as -5, since from_chars starts after the plus.
    for (std::size_t i = digitsStart; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    // from_chars takes a minus but no plus.
    const std::size_t from = text[0] == '+' ? 1 : 0;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data() + from, text.data() + text.size(), value);
    // A number too large for 64 bits ends here as no value; it is not clamped.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// strtod would skip leading white space, so such texts are refused beforehand. It also reads
// "inf", "nan" and exponents, so the result may not be finite; impossibleValue() tests for that.
std::optional<double> parseInfoReal(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    switch (text[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\0':
        return std::nullopt;
    default:
        break;
    }
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    // The whole text must have been used. When nothing could be converted, end stays at the start
    // and fails this test too.
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

// Writes the shortest text that reads back as the same number. A result of digits alone gets ".0",
// so 35 becomes "35.0", while 0.5, "inf" and exponent forms stay as they are.
std::string formatInfoReal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
    if (out.find_first_not_of("-0123456789") == std::string::npos)
        out += ".0";
    return out;
}

void InfoScore::setField(const InfoValue& value, std::string_view subKeyword) {
    if (subKeyword == "cp") {
        assignIf(cp, value);
    } else if (subKeyword == "mate") {
        assignIf(mate, value);
    } else if (subKeyword == "lowerbound" || subKeyword == "upperbound") {
        // A bound carries no number: the flag sets it to true and any other value clears it, so
        // false is never stored here.
        auto& field = subKeyword == "lowerbound" ? lowerbound : upperbound;
        if (std::holds_alternative<InfoFlag>(value))
            field = true;
        else
            field.reset();
    }
}

// Each part starts with its own blank, so the caller appends the result straight after its label:
// a cp of 35 gives " <cp> 35.0".
std::string InfoScore::description() const {
    std::string out;
    if (cp)
        out += " <cp> " + formatInfoReal(*cp);
    if (mate) {
        out += " <mate> ";
        appendInteger(out, *mate);
    }
    // A bound that is false is left out just like an absent one.
    if (lowerbound.value_or(false))
        out += " <lowerbound>";
    if (upperbound.value_or(false))
        out += " <upperbound>";
    return out;
}

std::string InfoCurrLine::description() const {
    std::string out;
    if (cpunr) {
        out += ' ';
        appendInteger(out, *cpunr);
    }
    if (!moves.empty()) {
        out += ' ';
        uci::appendJoined(out, moves);
    }
    return out;
}

std::string_view EngineInfo::keyText(Key key) {
    return keyTexts[static_cast<std::size_t>(key)];
}

// Only an exact match counts, case included; any other text is treated by parse() as a value or
// skipped.
std::optional<EngineInfo::Key> EngineInfo::keyFromText(std::string_view text) {
    for (std::size_t i = 0; i < keyTexts.size(); ++i) {
        if (keyTexts[i] == text)
            return static_cast<Key>(i);
    }
    return std::nullopt;
}

// Converts text to the type the keyword's field holds. An absent result means the value did not
// fit, and setField() then clears the field.
InfoValue EngineInfo::typedValue(const InfoValue& value, std::string_view keyword) {
    const auto key = keyFromText(keyword);
    if (!key || value.isAbsent())
        return {};
    const std::string* text = std::get_if<std::string>(&value);
    // Only text is converted: a value that already holds a number comes back absent.
    if (isIntegerKey(*key)) {
        if (text) {
            if (auto n = parseInfoInteger(*text))
                return *n;
        }
        return {};
    }
    switch (*key) {
    case Key::hashfull:
        if (text) {
            if (auto r = parseInfoReal(*text))
                return *r;
        }
        return {};
    case Key::currmove:
    case Key::string:
        return text ? InfoValue(*text) : InfoValue();
    case Key::pv:
    case Key::refutation:
        // Lists cannot be made from a single text, so they pass only when they already have the
        // right type. Scores and current lines below follow the same rule.
        return std::holds_alternative<std::vector<std::string>>(value) ? value : InfoValue();
    case Key::score:
        return std::holds_alternative<Score>(value) ? value : InfoValue();
    case Key::currline:
        return std::holds_alternative<CurrLine>(value) ? value : InfoValue();
    default:
        return {};
    }
}

// An unknown keyword changes nothing, but an unfit value for a known one erases what was there:
// "depth 12 depth x" leaves depth empty.
void EngineInfo::setField(const InfoValue& value, std::string_view keyword) {
    const auto key = keyFromText(keyword);
    if (!key)
        return;
    if (auto* field = integerField(*this, *key)) {
        assignIf(*field, value);
        return;
    }
    switch (*key) {
    case Key::pv:
        assignIf(pv, value);
        break;
    case Key::score:
        assignIf(score, value);
        break;
    case Key::currmove:
        assignIf(currmove, value);
        break;
    case Key::hashfull:
        assignIf(hashfull, value);
        break;
    case Key::string:
        assignIf(string, value);
        break;
    case Key::refutation:
        assignIf(refutation, value);
        break;
    case Key::currline:
        assignIf(currline, value);
        break;
    default:
        break;
    }
}

// Consumes the caller's span, which is empty on return. The strings are copied into the result, so
// they need to live only as long as the call.
EngineInfo EngineInfo::parse(std::span<const std::string>& tokens) {
    EngineInfo info;
    std::optional<Key> current;
    std::vector<std::string> pendingMoves;
    std::optional<CurrLine> pendingLine;
    std::optional<Score> pendingScore;
    std::string scoreSub; // empty: no sub-keyword waiting

    // Stores what was gathered under the keyword that is ending, so it must run before current
    // changes and only while current is set. With nothing gathered the field is left untouched.
    const auto close = [&] {
        const std::string_view keyword = keyText(*current);
        if (!pendingMoves.empty()) {
            info.setField(InfoValue(std::move(pendingMoves)), keyword);
            // A moved-from vector has no guaranteed content; clearing it keeps old moves out of
            // the next list.
            pendingMoves.clear();
        }
        if (pendingLine) {
            info.setField(InfoValue(std::move(*pendingLine)), keyword);
            // Moving out of the optional's value leaves the optional engaged, so it has to be
            // reset.
            pendingLine.reset();
        }
        if (pendingScore) {
            info.setField(InfoValue(std::move(*pendingScore)), keyword);
            pendingScore.reset();
            // Forgets a "cp" or "mate" that never got its number, so it cannot claim a token of a
            // later score.
            scoreSub.clear();
        }
    };

    while (!tokens.empty()) {
        // Refers to the caller's string, not to the span, and so stays valid when the span
        // advances.
        const std::string& token = tokens.front();
        tokens = tokens.subspan(1);

        const auto tokenKey = keyFromText(token);
        if (!current) {
            current = tokenKey; // anything else before a keyword is skipped
            continue;
        }
        // A keyword ends the current one even when a value was due: "depth nodes 100" sets nodes
        // and leaves depth untouched.
        if (tokenKey) {
            close();
            current = tokenKey;
            continue;
        }

        switch (*current) {
        case Key::pv:
        case Key::refutation:
            pendingMoves.push_back(token);
            break;
        case Key::score:
            if (!pendingScore)
                pendingScore.emplace();
            // Bounds take no number and may follow one. In "score cp 35 lowerbound", 35 is stored
            // first, then the flag is set, and the empty scoreSub ends the step.
            if (token == "lowerbound" || token == "upperbound")
                pendingScore->setField(InfoFlag{}, token);
            if (token == "cp" || token == "mate") {
                scoreSub = token;
                break;
            }
            if (scoreSub.empty())
                break;
            if (scoreSub == "cp") {
                const auto real = parseInfoReal(token);
                pendingScore->setField(real ? InfoValue(*real) : InfoValue(), scoreSub);
            } else {
                const auto integer = parseInfoInteger(token);
                pendingScore->setField(integer ? InfoValue(*integer) : InfoValue(), scoreSub);
            }
            // Each sub-keyword takes one token, readable or not; a further number is skipped until
            // "cp" or "mate" comes again.
            scoreSub.clear();
            break;
        case Key::string: {
            // The free text runs to the end of the line, keywords included.
            std::string text = token;
            for (const std::string& rest : tokens) {
                text += ' ';
                text += rest;
            }
            // Ends the outer loop. The close() after it finds nothing pending and so does not
            // disturb the stored text.
            tokens = tokens.subspan(tokens.size());
            info.setField(InfoValue(std::move(text)), "string");
            break;
        }
        case Key::currline:
            // The number comes first and the moves after it: "currline 1 e2e4 e7e5" gives cpunr 1
            // and two moves.
            if (pendingLine && pendingLine->cpunr) {
                pendingLine->moves.push_back(token);
            } else {
                pendingLine = CurrLine{parseInfoInteger(token), {}};
            }
            break;
        default: {
            const std::string_view keyword = keyText(*current);
            info.setField(typedValue(InfoValue(token), keyword), keyword);
            // One token completes these keywords. In "depth 12 13 nodes 5" the 13 is skipped
            // because no keyword is current.
            current.reset();
            break;
        }
        }
    }
    // The last keyword has no successor to close it; a "pv" at the end of the line is stored here.
    if (current)
        close();
    return info;
}

// Names the first field outside its range together with its value, such as "depth 1001", or
// returns nothing. Absent fields pass.
std::optional<std::string> EngineInfo::impossibleValue() const {
    // Generous bounds: only values that cannot come from a sound engine fall outside.
    constexpr std::int64_t maxPly = 1000;
    constexpr std::int64_t maxMultiPV = 500;
    constexpr std::int64_t maxMoves = 256;
    constexpr std::int64_t perMille = 1000;
    constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
    struct Range {
        Key key;
        // A reference to the member, so the table must not outlive this call.
        const std::optional<std::int64_t>& value;
        std::int64_t low, high;
    };
    const Range ranges[] = {
        {Key::depth, depth, 0, maxPly},         {Key::seldepth, seldepth, 0, maxPly},
        {Key::time, time, 0, unbounded},        {Key::nodes, nodes, 0, unbounded},
        {Key::multipv, multipv, 1, maxMultiPV}, {Key::currmovenumber, currmovenumber, 1, maxMoves},
        {Key::nps, nps, 0, unbounded},          {Key::tbhits, tbhits, 0, unbounded},
        {Key::sbhits, sbhits, 0, unbounded},    {Key::cpuload, cpuload, 0, perMille},
    };
    for (const Range& range : ranges) {
        if (range.value && (*range.value < range.low || *range.value > range.high))
            return std::string(keyText(range.key)) + ' ' + std::to_string(*range.value);
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is reported
    // too.
    if (hashfull && !(*hashfull >= 0 && *hashfull <= perMille))
        return "hashfull " + formatInfoReal(*hashfull);
    // Centipawns have no upper or lower limit here; only infinities and NaN are reported.
    if (score && score->cp && !std::isfinite(*score->cp))
        return "score cp " + formatInfoReal(*score->cp);
    return std::nullopt;
}

// Writes the present fields in a fixed order, whatever order the line gave them in. Every part
// begins with a blank, so a non-empty result does too.
std::string EngineInfo::description() const {
    std::string out;
    const auto integer = [&out](Key key, const std::optional<std::int64_t>& value) {
        if (!value)
            return;
        out += " <";
        out += keyText(key);
        out += "> ";
        appendInteger(out, *value);
    };
    const auto text = [&out](Key key, const std::optional<std::string>& value) {
        if (!value)
            return;
        out += " <";
        out += keyText(key);
        out += "> ";
        out += *value;
    };

    integer(Key::depth, depth);
    integer(Key::seldepth, seldepth);
    integer(Key::time, time);
    integer(Key::nodes, nodes);
    // An empty pv is left out altogether, whereas a refutation that is present writes its label
    // even when its list is empty.
    if (pv && !pv->empty()) {
        out += " <pv> ";
        uci::appendJoined(out, *pv);
    }
    integer(Key::multipv, multipv);
    if (score)
        out += " <score>" + score->description();
    text(Key::currmove, currmove);
    integer(Key::currmovenumber, currmovenumber);
    if (hashfull)
        out += " <hashfull> " + formatInfoReal(*hashfull);
    integer(Key::nps, nps);
    integer(Key::tbhits, tbhits);
    integer(Key::sbhits, sbhits);
    integer(Key::cpuload, cpuload);
    text(Key::string, string);
    if (refutation) {
        out += " <refutation> ";
        uci::appendJoined(out, *refutation);
    }
    if (currline)
        out += " <currline>" + currline->description();
    return out;
}

} // namespace corvane::stockfish
