#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/model/GameTags.h"
#include "core/model/MoveClassification.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <optional>

class QAbstractAnimation;
class QGraphicsEffect;
class QScrollArea;
class QSequentialAnimationGroup;
class QVariantAnimation;

namespace corvane {

class EvalGraphView;
class GameDocument;

// One side's accuracy as a ring that fills from the top, clockwise, with
// the value in its centre. The ring trails the value through its own short
// animation unless motion is reduced.
class RecapGauge : public QWidget {
    Q_OBJECT
  public:
    static constexpr int diameter = 90;
    static constexpr int lineWidth = 8;
    static constexpr int arcDurationMs = 600;

    explicit RecapGauge(QWidget* parent = nullptr);

    double value() const { return value_; }
    // The filled share of the ring, in percent.
    double arc() const { return arc_; }
    void setValue(double percent);
    // Moves the ring to `percent` through its own animation; under reduced
    // motion the ring simply follows the value.
    void animateArcTo(double percent);
    QVariantAnimation* arcAnimation() const { return arcAnimation_; }
    // A side without an analysed move has no figure: "—" and an empty ring.
    bool hasFigure() const { return hasFigure_; }
    void setHasFigure(bool hasFigure);
    QColor shownColor() const;
    QString shownText() const;
    // The number's font: the largest up to 24 points whose text stays inside the ring.
    static QFont numberFont(const QString& text);
    // How wide the ring leaves the number at its height, for the font it is drawn in.
    static double numberRoom(const QFont& font);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double value_ = 0;
    double arc_ = 0;
    bool hasFigure_ = true;
    QVariantAnimation* arcAnimation_;
};

// The summary of an analysed game shown in place of the board: players and
// result, both accuracies, the move classes of each side, the evaluation
// history and the game's date, opening code and engine. Read-only; it
// follows the document's tags and each new result the host hands it.
class RecapView : public QWidget {
    Q_OBJECT
  public:
    // Around the cards, inside the scrolled page.
    static constexpr int contentMargin = 24;
    static constexpr int appearanceMs = 500;
    static constexpr int gaugeDelayMs = 300;
    static constexpr int gaugeFillMs = 1000;
    static constexpr double rise = 20;
    static inline const QString engineText = QStringLiteral("Stockfish d20");

    static AdaptiveColor accuracyColor(double percent);
    // One decimal, the way the gauges write it.
    static QString accuracyText(double percent);
    static QString resultText(GameResult result);
    // The largest count of any class on either side, at least 1: one scale for both sides.
    static int largestCount(const AnalysisResult& result);
    static double barFraction(int count, int largest);
    // The event line: none for "?", otherwise the text as it is, empty included.
    static std::optional<QString> eventLine(const GameTags& tags);
    struct FooterItems {
        std::optional<QString> date;
        std::optional<QString> eco;
    };
    static FooterItems footerItems(const GameTags& tags);

    enum class Side { white, black };

    RecapView(const AnalysisResult& result, GameDocument& document, QWidget* parent = nullptr);

    // The table and the chart follow at once; the gauges move to the new accuracies.
    void setResult(const AnalysisResult& result);

    // Fade and rise of the sections, then the gauges' fill after their delay.
    QVariantAnimation* appearance() const { return appearance_; }
    QSequentialAnimationGroup* gaugeFill() const { return gaugeFill_; }
    bool appeared() const { return appeared_; }
    RecapGauge& gauge(Side side) const { return side == Side::white ? *whiteGauge_ : *blackGauge_; }
    EvalGraphView& graph() const { return *graph_; }
    QScrollArea& scrollArea() const { return *scroll_; }

    struct RowParts {
        QWidget* whiteCount = nullptr;
        QWidget* blackCount = nullptr;
        // Present only for a count of at least 1.
        QWidget* whiteBarArea = nullptr;
        QWidget* whiteBar = nullptr;
        QWidget* blackBarArea = nullptr;
        QWidget* blackBar = nullptr;
        QWidget* symbol = nullptr;
        QWidget* label = nullptr;
        QWidget* divider = nullptr;
    };
    const RowParts& row(MoveClassification c) const { return rows_.at(c); }
    // The cards in order (players, accuracy, table, evaluation) and the footer last.
    const std::array<QWidget*, 5>& sections() const { return sections_; }
    double sectionOpacity(int index) const;
    double sectionRise(int index) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Each gauge shows a figure only for a side with an analysed move.
    void showFigures();
    void buildPlayers(QWidget* card);
    void buildAccuracy(QWidget* card);
    void buildEvaluation(QWidget* card);
    void buildFooter(QWidget* footer);
    void rebuildTable();
    void applyTags();
    void setAppearProgress(double progress);
    void startAppearance();

    AnalysisResult result_;
    QPointer<GameDocument> document_;
    bool appeared_ = false;
    QScrollArea* scroll_;
    std::array<QWidget*, 5> sections_{};
    std::array<QGraphicsEffect*, 5> effects_{};
    QWidget* tableCard_ = nullptr;
    std::map<MoveClassification, RowParts> rows_;
    RecapGauge* whiteGauge_ = nullptr;
    RecapGauge* blackGauge_ = nullptr;
    EvalGraphView* graph_ = nullptr;
    QWidget* whiteName_ = nullptr;
    QWidget* blackName_ = nullptr;
    QWidget* resultLabel_ = nullptr;
    QWidget* eventLabel_ = nullptr;
    QWidget* dateItem_ = nullptr;
    QWidget* dateText_ = nullptr;
    QWidget* ecoItem_ = nullptr;
    QWidget* ecoText_ = nullptr;
    QVariantAnimation* appearance_;
    QSequentialAnimationGroup* gaugeFill_;
    QVariantAnimation* whiteFill_;
    QVariantAnimation* blackFill_;
    QPointer<QAbstractAnimation> gaugeMove_;
};

// A text drawn in a palette colour: one line cut in the middle or not at all,
// or wrapped at words on up to `maxLines` lines and cut at the end (setMaxLines).
class RecapText : public QWidget {
    Q_OBJECT
    // For the walks that look for texts cut without an ellipsis.
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(QString shownText READ shownText)
  public:
    RecapText(const QString& text, const QFont& font, AdaptiveColor color, Qt::Alignment alignment,
              QWidget* parent = nullptr, Qt::TextElideMode elide = Qt::ElideNone);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(AdaptiveColor color);
    QColor shownColor() const { return color_.resolve(this); }
    // Lines joined with "\n".
    QString shownText() const;
    void setMaxLines(int lines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    AdaptiveColor color_;
    Qt::Alignment alignment_;
    Qt::TextElideMode elide_;
    int maxLines_ = 1;
};

} // namespace corvane
