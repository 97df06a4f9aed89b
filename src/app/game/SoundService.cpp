/*
 * Chooses the effect that suits a move and announces it by a queued signal. The choice looks first
 * at the position after the move, for mate and check, then at the parent's position, for captures.
 * Playing does not read the enabled setting, so a caller that honours it asks first.
 */
#include "app/game/SoundService.h"

#include "chess/Rules.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

namespace corvane {

namespace {
Q_LOGGING_CATEGORY(soundLog, "corvane.sound")
} // namespace

SoundService::SoundService(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

bool SoundService::isEnabled() const {
    return settings_.boolean(QStringLiteral("tessalt.sound.enabled"), true);
}

void SoundService::play(Effect effect) {
    // Queued even on the same thread, so slots never run inside the caller; a call still pending
    // when the service is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, effect] {
            qCDebug(soundLog) << "effect" << name(effect);
            emit played(effect);
        },
        Qt::QueuedConnection);
}

std::optional<SoundService::Effect> SoundService::effectFor(const MoveNode& node) {
    const auto& move = node.move();
    const MoveNode::Ptr parent = node.parent();
    if (!move || !parent)
        return std::nullopt;
    const chess::Position& after = node.position();
    // Mate is also a check, so it has to be tested first.
    if (chess::isCheckmate(after))
        return Effect::checkmate;
    if (after.isCheck())
        return Effect::check;
    // A captured piece is gone from the position after the move, so both squares are read before
    // it.
    const chess::Position& before = parent->position();
    const auto mover = before.pieceAt(move->from);
    const auto target = before.pieceAt(move->to);
    // Castling is the king's move onto its own rook in some notations: not a capture.
    if (target && mover && target->color != mover->color)
        return Effect::capture;
    // A pawn that changes file onto an empty square captures en passant: e5 to d6 with nothing on
    // d6.
    const bool enPassant = mover && mover->kind == chess::PieceKind::pawn && !target &&
                           chess::fileOf(move->from) != chess::fileOf(move->to);
    return enPassant ? Effect::capture : Effect::move;
}

QString SoundService::name(Effect effect) {
    switch (effect) {
    case Effect::move:
        return QStringLiteral("move");
    case Effect::capture:
        return QStringLiteral("capture");
    case Effect::check:
        return QStringLiteral("check");
    case Effect::checkmate:
        return QStringLiteral("checkmate");
    }
    return {};
}

} // namespace corvane
