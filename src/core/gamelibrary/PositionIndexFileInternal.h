// How an occurrence of "index.json" is laid out, shared by its writer and its readers.
#pragma once

#include <QByteArrayView>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <string_view>

namespace corvane {

namespace positionindexfile {

// An id's 36 characters, upper case, without quotes.
constexpr qsizetype uuidLength = 36;

inline void writeUuid(char* text, const QUuid& id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    qsizetype n = 0;
    const auto put = [&](quint64 value, int hexDigits) {
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4)
            text[n++] = digits[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    text[n++] = '-';
    put(id.data2, 4);
    text[n++] = '-';
    put(id.data3, 4);
    text[n++] = '-';
    put(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    text[n++] = '-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
}

// An occurrence as the writer lays it out; the reader's fast path expects the same.
constexpr std::string_view occurrenceHead = "{\"gameID\":\"";
constexpr std::string_view plyMember = "\",\"ply\":";
constexpr std::string_view sanMember = ",\"san\":";
constexpr std::string_view pathMember = ",\"path\":";

inline int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 8-4-4-4-12 form, either case.
inline std::optional<QUuid> uuidFromText(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    char bytes[16];
    int count = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[count++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

// A text without escapes from p up to its closing quote, which is consumed.
inline bool readPlainUntilQuote(const char*& p, const char* end, std::string_view& text) {
    const char* start = p;
    while (p != end && *p != '"') {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '\\')
            return false;
        ++p;
    }
    if (p == end)
        return false;
    text = std::string_view(start, size_t(p - start));
    ++p;
    return true;
}

} // namespace positionindexfile

} // namespace corvane
