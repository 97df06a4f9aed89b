/*
 * Holds an editable chess position that may be illegal while it is being changed, and converts it
 * to and from FEN. Loading reads the fields into a draft first, then asks the library's strict
 * parser whether the position stands. Going out, writtenFen spells the draft as it is, and fen
 * reparses that text to leave out castling and en passant rights the parser drops; ignoredRights
 * explains those same drops to the user. validationIssues gives the reasons a draft is refused,
 * and loadFEN shows the first of them when a text is readable but not legal.
 */
#include "core/positions/PositionDraft.h"

#include "chess/Square.h"

#include <QStringList>

namespace corvane {

namespace {

PositionDraft fromFields(const chess::FenFields& fields) {
    PositionDraft draft;
    for (chess::Square square = 0; square < 64; ++square)
        if (const auto& piece = fields.board[square])
            draft.pieces[square] = chess::Piece{piece->first, piece->second, square};
    draft.sideToMove = fields.side;
    draft.whiteOO = fields.castling & chess::whiteKingSide;
    draft.whiteOOO = fields.castling & chess::whiteQueenSide;
    draft.blackOO = fields.castling & chess::blackKingSide;
    draft.blackOOO = fields.castling & chess::blackQueenSide;
    // The library marks a missing en passant square with noSquare; the draft uses an empty
    // optional, which writtenFen turns into "-".
    if (fields.enPassant != chess::noSquare)
        draft.enPassantSquare = fields.enPassant;
    draft.halfmoveClock = fields.halfmove;
    draft.fullmoveNumber = fields.fullmove;
    return draft;
}

// The library's French sentence, as a list line: without its full stop.
QString reasonText(chess::FenError error) {
    QString text = QString::fromStdString(chess::fenErrorText(error));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString colourName(chess::Color color) {
    return color == chess::Color::white ? QStringLiteral("blanc") : QStringLiteral("noir");
}

} // namespace

QString PositionDraft::ValidationIssue::text() const {
    const bool white = color == chess::Color::white;
    switch (kind) {
    case Kind::wrongKingCount:
        return QStringLiteral("Il faut exactement 1 roi %1 (actuellement : %2)")
            .arg(white ? QStringLiteral("blanc") : QStringLiteral("noir"))
            .arg(found);
    case Kind::pawnOnBackRank:
        return QStringLiteral("Un pion %1 sur %2 — illégal")
            .arg(white ? QStringLiteral("blanc") : QStringLiteral("noir"),
                 QString::fromStdString(chess::squareName(square)));
    case Kind::unparsable:
        // Here color is the king in check, so the side to move is the other one: a black king in
        // check gives "Blancs" as the side with the move.
        if (reason == chess::FenError::opponentInCheck)
            return QStringLiteral("Le roi %1 est en échec alors que les %2 ont le trait")
                .arg(colourName(color),
                     color == chess::Color::white ? QStringLiteral("Noirs") : QStringLiteral("Blancs"));
        // FenError::empty carries no reason of its own and falls through to the general sentence
        // at the end.
        if (reason != chess::FenError::empty)
            return reasonText(reason);
        break;
    }
    return QStringLiteral("Position invalide (trait, échec impossible, ou format)");
}

QString PositionDraft::IgnoredRight::text() const {
    if (kind == Kind::enPassant)
        return QStringLiteral("En passant en %1 ignoré : aucun pion %2 n'a pu y passer au dernier coup")
            .arg(QString::fromStdString(chess::squareName(square)), colourName(mover));
    const bool white = castling == chess::whiteKingSide || castling == chess::whiteQueenSide;
    const bool kingSide = castling == chess::whiteKingSide || castling == chess::blackKingSide;
    const QString rank = white ? QStringLiteral("1") : QStringLiteral("8");
    // %4 is used twice, for the king's and the rook's rank. A dropped blackQueenSide reads "O-O-O
    // (N)", with the king wanted on e8 and the rook on a8.
    return QStringLiteral("%1 (%2) ignoré : il faut le roi %3 en e%4 et la tour en %5%4")
        .arg(kingSide ? QStringLiteral("O-O") : QStringLiteral("O-O-O"),
             white ? QStringLiteral("B") : QStringLiteral("N"),
             colourName(white ? chess::Color::white : chess::Color::black), rank,
             kingSide ? QStringLiteral("h") : QStringLiteral("a"));
}

PositionDraft PositionDraft::initFromPosition(const chess::Position& position) {
    // Counts on the library accepting the FEN it has just written: there is no fallback for a
    // refusal.
    return *initFromFEN(QString::fromStdString(position.fen()));
}

std::optional<PositionDraft> PositionDraft::initFromFEN(const QString& fen) {
    return loadFEN(fen).draft;
}

PositionDraft::Loaded PositionDraft::loadFEN(const QString& fen) {
    const std::string text = fen.trimmed().toStdString();
    const chess::FenFieldsResult read = chess::readFenFields(text);
    // Text whose fields cannot be read gives no draft to examine, so the parser's own reason is
    // returned.
    if (!read.fields)
        return {std::nullopt, reasonText(read.error)};
    PositionDraft draft = fromFields(*read.fields);
    // The parser can succeed and still drop rights. The draft keeps them as written, so that
    // ignoredRights can report them.
    if (chess::parseFen(text))
        return {draft, {}};
    // The issues are worked out from the draft, whose rewritten FEN may pass where the given text
    // did not. The list can then be empty, and the general sentence is used.
    const auto issues = draft.validationIssues();
    return {std::nullopt, issues.empty() ? ValidationIssue::unparsable().text() : issues.front().text()};
}

PositionDraft PositionDraft::standard() {
    return initFromPosition(chess::Position::standard());
}

std::optional<chess::Square> PositionDraft::square(const QString& file, int rank) {
    const auto parsed = chess::parseSquare((file + QString::number(rank)).toStdString());
    if (!parsed)
        return std::nullopt;
    return *parsed;
}

// The piece's own square is overwritten to match its slot. swapColours and validationIssues read
// piece->square instead of the array index, so the two must agree. An empty piece clears the slot.
void PositionDraft::setPiece(chess::Square square, std::optional<chess::Piece> piece) {
    if (piece)
        piece->square = square;
    pieces[square] = piece;
}

// The side to move and both move counters stay as they were.
void PositionDraft::clear() {
    pieces.fill(std::nullopt);
    whiteOO = whiteOOO = blackOO = blackOOO = false;
    enPassantSquare.reset();
}

void PositionDraft::swapColours() {
    std::array<std::optional<chess::Piece>, 64> mirrored{};
    for (const auto& piece : pieces) {
        if (!piece)
            continue;
        // Ranks are mirrored and files kept: a white pawn on e2 becomes a black pawn on e7. Kings
        // and rooks therefore stay on their files, and the castling rights can simply change sides
        // below.
        const chess::Square to =
            chess::makeSquare(chess::fileOf(piece->square), 7 - chess::rankOf(piece->square));
        // Built in a separate array because a mirrored piece may land on a square that has not
        // been read yet.
        mirrored[to] = chess::Piece{chess::opposite(piece->color), piece->kind, to};
    }
    pieces = mirrored;
    sideToMove = chess::opposite(sideToMove);
    std::swap(whiteOO, blackOO);
    std::swap(whiteOOO, blackOOO);
    // The en passant square is dropped rather than mirrored.
    enPassantSquare.reset();
}

QString PositionDraft::fen() const {
    const QString written = writtenFen();
    const chess::FenResult parsed = chess::parseFen(written.toStdString());
    // A draft the parser refuses is returned as written, so an unfinished position still has a
    // FEN.
    if (!parsed || (!parsed.droppedCastling && !parsed.droppedEnPassant))
        return written;
    // The rights are removed from a copy; the draft keeps what the user set. With K and Q ticked
    // but no rook on h1, the parser drops K and the copy writes "Q".
    PositionDraft kept = *this;
    kept.whiteOO = whiteOO && !(parsed.droppedCastling & chess::whiteKingSide);
    kept.whiteOOO = whiteOOO && !(parsed.droppedCastling & chess::whiteQueenSide);
    kept.blackOO = blackOO && !(parsed.droppedCastling & chess::blackKingSide);
    kept.blackOOO = blackOOO && !(parsed.droppedCastling & chess::blackQueenSide);
    if (parsed.droppedEnPassant)
        kept.enPassantSquare.reset();
    return kept.writtenFen();
}

std::vector<PositionDraft::IgnoredRight> PositionDraft::ignoredRights() const {
    std::vector<IgnoredRight> ignored;
    // The raw FEN has to be parsed here: fen has already left out the dropped rights, so nothing
    // would be reported. A refused position gives an empty list, its faults being the business of
    // validationIssues.
    const chess::FenResult parsed = chess::parseFen(writtenFen().toStdString());
    if (!parsed)
        return ignored;
    for (const chess::CastlingRight right :
         {chess::whiteKingSide, chess::whiteQueenSide, chess::blackKingSide, chess::blackQueenSide})
        if (parsed.droppedCastling & right)
            ignored.push_back({IgnoredRight::Kind::castling, right, chess::noSquare, chess::Color::white});
    // A dropped square implies that writtenFen wrote one, so enPassantSquare is set here. The pawn
    // concerned belongs to the side that has just moved, hence the opposite colour.
    if (parsed.droppedEnPassant)
        ignored.push_back({IgnoredRight::Kind::enPassant, chess::whiteKingSide, *enPassantSquare,
                           chess::opposite(sideToMove)});
    return ignored;
}

QString PositionDraft::writtenFen() const {
    QString placement;
    // FEN runs from rank 8 down to rank 1 and from file a to h, with runs of empty squares written
    // as one number. A rank holding just a black king on its e-file becomes "4k3".
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const auto& piece = pieces[chess::makeSquare(file, rank)];
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty > 0)
                placement += QString::number(empty);
            empty = 0;
            placement += QLatin1Char(chess::fenLetter(piece->color, piece->kind));
        }
        // Empty squares after the last piece have no piece to trigger their number, so they are
        // written here; a bare rank gives "8".
        if (empty > 0)
            placement += QString::number(empty);
        if (rank > 0)
            placement += QLatin1Char('/');
    }
    QString castling;
    if (whiteOO)
        castling += QLatin1Char('K');
    if (whiteOOO)
        castling += QLatin1Char('Q');
    if (blackOO)
        castling += QLatin1Char('k');
    if (blackOOO)
        castling += QLatin1Char('q');
    if (castling.isEmpty())
        castling = QStringLiteral("-");
    const QString enPassant =
        enPassantSquare ? QString::fromStdString(chess::squareName(*enPassantSquare)) : QStringLiteral("-");
    return QStringList{placement,
                       sideToMove == chess::Color::white ? QStringLiteral("w") : QStringLiteral("b"),
                       castling,
                       enPassant,
                       QString::number(halfmoveClock),
                       QString::number(fullmoveNumber)}
        .join(QLatin1Char(' '));
}

std::optional<chess::Position> PositionDraft::position() const {
    // Goes through fen, so rights the parser would drop are gone before the position is built.
    return chess::Position::fromFen(fen().toStdString());
}

std::vector<PositionDraft::ValidationIssue> PositionDraft::validationIssues() const {
    std::vector<ValidationIssue> issues;
    for (const chess::Color color : {chess::Color::white, chess::Color::black}) {
        int kings = 0;
        for (const auto& piece : pieces)
            kings += piece && piece->color == color && piece->kind == chess::PieceKind::king;
        if (kings != 1)
            issues.push_back(ValidationIssue::wrongKingCount(color, kings));
    }
    for (const auto& piece : pieces) {
        if (piece && piece->kind == chess::PieceKind::pawn &&
            (chess::rankOf(piece->square) == 0 || chess::rankOf(piece->square) == 7))
            issues.push_back(ValidationIssue::pawnOnBackRank(piece->color, piece->square));
    }
    // The parser is asked once the kings and pawns are in order, so that those faults get their
    // specific messages, one per colour or square, and not a single general refusal.
    if (issues.empty()) {
        const chess::FenResult parsed = chess::parseFen(writtenFen().toStdString());
        // The side not to move is passed because its king is the one that may not be in check.
        if (!parsed)
            issues.push_back(ValidationIssue::unparsable(parsed.error, chess::opposite(sideToMove)));
    }
    return issues;
}

bool PositionDraft::isValid() const {
    return validationIssues().empty() && position().has_value();
}

} // namespace corvane
