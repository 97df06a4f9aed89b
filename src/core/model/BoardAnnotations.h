#pragma once

#include "chess/Square.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace corvane {

// Colour of a drawn arrow or square; the raw value is its letter in "%cal"/"%csl".
enum class AnnotationColor { green, red, yellow, blue };

namespace AnnotationColorInfo {
inline constexpr std::array<AnnotationColor, 4> allCases = {AnnotationColor::green, AnnotationColor::red,
                                                            AnnotationColor::yellow, AnnotationColor::blue};
QString rawValue(AnnotationColor c);
// Exactly "G", "R", "Y" or "B".
std::optional<AnnotationColor> fromRawValue(const QString& raw);
} // namespace AnnotationColorInfo

// An arrow drawn on the board at a move.
class BoardArrow {
  public:
    BoardArrow(QUuid id, chess::Square from, chess::Square to, AnnotationColor color)
        : id_(id), from_(from), to_(to), color_(color) {}

    // Reads a "%cal" token such as "Ge2e4" (square names in either case); a valid
    // token gets a fresh id.
    static std::optional<BoardArrow> fromPgnToken(const QString& token);

    const QUuid& id() const { return id_; }
    chess::Square from() const { return from_; }
    chess::Square to() const { return to_; }
    AnnotationColor color() const { return color_; }
    void setColor(AnnotationColor c) { color_ = c; }

    QString pgnToken() const;

    QJsonObject toJson() const;
    static std::optional<BoardArrow> fromJson(const QJsonObject& object);

    friend bool operator==(const BoardArrow&, const BoardArrow&) = default;

  private:
    QUuid id_;
    chess::Square from_;
    chess::Square to_;
    AnnotationColor color_;
};

// A coloured square drawn on the board at a move.
class BoardCircle {
  public:
    BoardCircle(QUuid id, chess::Square square, AnnotationColor color)
        : id_(id), square_(square), color_(color) {}

    // Reads a "%csl" token such as "Rd4"; a valid token gets a fresh id.
    static std::optional<BoardCircle> fromPgnToken(const QString& token);

    const QUuid& id() const { return id_; }
    chess::Square square() const { return square_; }
    AnnotationColor color() const { return color_; }
    void setColor(AnnotationColor c) { color_ = c; }

    QString pgnToken() const;

    QJsonObject toJson() const;
    static std::optional<BoardCircle> fromJson(const QJsonObject& object);

    friend bool operator==(const BoardCircle&, const BoardCircle&) = default;

  private:
    QUuid id_;
    chess::Square square_;
    AnnotationColor color_;
};

} // namespace corvane
