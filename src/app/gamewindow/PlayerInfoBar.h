#pragma once

#include "app/board/PieceStyle.h"
#include "chess/Piece.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace corvane {

class AppTooltips;

enum class PlayerOutcome { win, loss, draw };

// Where a bar's clock value comes from; only a fixed value for now.
struct PlayerClockSource {
    std::optional<double> seconds;
    static PlayerClockSource fixed(std::optional<double> seconds) { return {seconds}; }
    friend bool operator==(const PlayerClockSource&, const PlayerClockSource&) = default;
};

// The strip above or below the board for one player: colour dot, name and
// rating, the outcome mark, captured pieces with the material lead, and the
// clock. It shows what it is given and computes nothing about the game.
class PlayerInfoBar : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        QString name;
        bool isWhite = true;
        std::vector<chess::Piece> capturedPieces;
        // White's material minus Black's, the same on both bars.
        int materialScore = 0;
        std::optional<QString> elo;
        PlayerClockSource clockSource;
        bool clockIsActive = false;
        std::optional<PlayerOutcome> outcome;
        std::optional<QString> outcomeDetail;
    };

    explicit PlayerInfoBar(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    void setTooltips(AppTooltips* tooltips);
    void setPieceStyle(PieceStyle style);
    bool isHovered() const { return hovered_; }
    // The name as drawn at the current width.
    QString shownName() const;
    // The outcome mark, hidden without an outcome; it carries the outcome's tooltip.
    QWidget& outcomeMark() const { return *outcomeMark_; }

    // "(1850)", "(?)" for a missing or empty rating.
    static QString eloText(const std::optional<QString>& elo);
    // The lead this player shows, only when ahead by at least 1 and with captures to show.
    static std::optional<int> materialLead(const Inputs& inputs);
    // "4:05", "0:07.4" under ten seconds, "—:——" without a value.
    static QString clockText(std::optional<double> seconds);
    static QString outcomeSymbol(PlayerOutcome outcome);
    // "Nulle — par accord mutuel", or the word alone without a detail.
    static QString outcomeTooltip(PlayerOutcome outcome, const std::optional<QString>& detail);
    // The clock's text colour and tint for its state and value.
    static QColor clockTextColor(bool active, std::optional<double> seconds, const QWidget* widget);
    // Captured pieces are drawn smaller when a clock value shares the row.
    static int capturedPieceSize(const PlayerClockSource& source);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Geometry {
        QRectF dot;
        QRectF name;
        QRectF elo;
        QRect outcome;
        QRectF captures;
        QRectF clock;
    };
    Geometry parts() const;
    void placeOutcomeMark();
    void paintCaptures(QPainter& p, const QRectF& area) const;

    Inputs inputs_;
    QPointer<AppTooltips> tooltips_;
    PieceStyle pieceStyle_ = PieceStyle::miravel;
    QWidget* outcomeMark_;
    bool hovered_ = false;
};

} // namespace corvane
