#include "core/positions/PositionDraft.h"

#include "chess/Square.h"

#include <QStringList>

namespace corvane {

namespace {

int integerOr(const QStringList& fields, int index, int fallback) {
    if (fields.size() <= index)
        return fallback;
    bool ok = false;
    const int value = fields[index].toInt(&ok);
    return ok ? value : fallback;
}

// The fields after the placement, read from FEN text as written.
void readFields(PositionDraft& draft, const QString& fen) {
    const QStringList fields = fen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString castling = fields.size() > 2 ? fields[2] : QStringLiteral("-");
    draft.whiteOO = castling.contains(QLatin1Char('K'));
    draft.whiteOOO = castling.contains(QLatin1Char('Q'));
    draft.blackOO = castling.contains(QLatin1Char('k'));
    draft.blackOOO = castling.contains(QLatin1Char('q'));
    draft.enPassantSquare.reset();
    if (fields.size() > 3 && fields[3] != QLatin1String("-")) {
        if (const auto square = chess::parseSquare(fields[3].toStdString()))
            draft.enPassantSquare = *square;
    }
    draft.halfmoveClock = fields.size() > 4 ? integerOr(fields, 4, 0) : 0;
    draft.fullmoveNumber = integerOr(fields, 5, 1);
}

PositionDraft fromPosition(const chess::Position& position, const QString& fieldsText) {
    PositionDraft draft;
    for (const chess::Piece& piece : position.pieces())
        draft.pieces[piece.square] = piece;
    draft.sideToMove = position.sideToMove();
    readFields(draft, fieldsText);
    return draft;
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
        break;
    }
    return QStringLiteral("Position invalide (trait, échec impossible, ou format)");
}

PositionDraft PositionDraft::initFromPosition(const chess::Position& position) {
    return fromPosition(position, QString::fromStdString(position.fen()));
}

std::optional<PositionDraft> PositionDraft::initFromFEN(const QString& fen) {
    const QString text = fen.trimmed();
    const auto position = chess::Position::fromFen(text.toStdString());
    if (!position)
        return std::nullopt;
    return fromPosition(*position, text);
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

void PositionDraft::setPiece(chess::Square square, std::optional<chess::Piece> piece) {
    if (piece)
        piece->square = square;
    pieces[square] = piece;
}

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
        const chess::Square to =
            chess::makeSquare(chess::fileOf(piece->square), 7 - chess::rankOf(piece->square));
        mirrored[to] = chess::Piece{chess::opposite(piece->color), piece->kind, to};
    }
    pieces = mirrored;
    sideToMove = chess::opposite(sideToMove);
    std::swap(whiteOO, blackOO);
    std::swap(whiteOOO, blackOOO);
    enPassantSquare.reset();
}

QString PositionDraft::fen() const {
    QString placement;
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
    if (issues.empty() && !position())
        issues.push_back(ValidationIssue::unparsable());
    return issues;
}

bool PositionDraft::isValid() const {
    return validationIssues().empty() && position().has_value();
}

} // namespace corvane
