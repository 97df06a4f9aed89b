/*
 * Checks FEN text through the rules library and rewrites its castling and en-passant fields as the
 * library prints them. safeFEN prints a position, refuses the text if isValidFEN does, and hands
 * the rest to sanitizeFEN, which parses and reprints it and then splices two fields of that print
 * into the caller's.
 */
#include "core/engine/UCISafety.h"

#include "chess/Fen.h"
#include "chess/Position.h"

#include <vector>

namespace corvane::UCISafety {

namespace {

// The views point into text, whose buffer must outlive them; leading, trailing and repeated blanks
// yield no empty field.
std::vector<std::string_view> blankSeparatedFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

} // namespace

bool isValidFEN(std::string_view fen) {
    return chess::isValidFen(fen);
}

std::string sanitizeFEN(std::string_view fen) {
    std::vector<std::string_view> fields = blankSeparatedFields(fen);
    const chess::FenResult parsed = chess::parseFen(fen);
    if (fields.size() < 3 || !parsed)
        return std::string(fen);
    // The library has dropped what the board contradicts; its printed FEN has
    // the repaired castling and en-passant fields third and fourth.
    const std::string repaired = parsed.position->fen();
    const std::vector<std::string_view> repairedFields = blankSeparatedFields(repaired);
    fields[2] = repairedFields[2];
    if (fields.size() >= 4)
        fields[3] = repairedFields[3];

    // Rejoined with single blanks, so runs of blanks in the input collapse even when no field
    // changed.
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += fields[i];
    }
    return out;
}

std::optional<std::string> safeFEN(const chess::Position& position) {
    const std::string fen = position.fen();
    if (!isValidFEN(fen))
        return std::nullopt;
    return sanitizeFEN(fen);
}

} // namespace corvane::UCISafety
