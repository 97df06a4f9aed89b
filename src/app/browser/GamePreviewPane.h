#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/GamePreview.h"
#include "core/library/UnifiedGameItem.h"
#include "core/model/MoveClassification.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class EvalSparklineView;
class LibraryAnalysisStatus;
class MiniBoardView;
class Settings;

// The games browser's preview of the one selected game: players and result,
// the board at the end of the main line with a flip button, and, once the
// game is analysed, a card with both accuracies, the evaluation curve and the
// count of each class of move. One event-loop turn after a game is chosen,
// its text and stored analysis are read off the UI thread; what is read shows
// only while that game is still the one chosen.
class GamePreviewPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* visibleKey = "parties.apercuVisible";
    static constexpr const char* flippedKey = "parties.apercuRetourne";
    static constexpr int minimumWidth = 250;
    static constexpr int maximumWidth = 300;

    using Loader = std::function<std::optional<GamePreview>(const QString& id, const QString& pgn)>;
    struct Services {
        QPointer<AppTooltips> tooltips{};
        QPointer<LibraryAnalysisStatus> analysisStatus;
        QPointer<BatchAnalysisQueue> batchQueue{};
        // Reads the game and its stored analysis, off the UI thread.
        Loader loader{};
    };
    using Accuracy = BatchAnalysisQueue::AccuracyPair;

    // The item of the one selected id: its `id`, or for a library game the
    // UUID text the library's table uses. None unless exactly one is selected.
    static std::optional<UnifiedGameItem> previewedItem(const QList<UnifiedGameItem>& items,
                                                        const QSet<QString>& selectedIDs);
    // "87.5 %"; "—" for a side that never moved.
    static QString accuracyText(double accuracy);
    // "–" for none.
    static QString countText(int count);
    // "•" for a class without a symbol.
    static QString classSymbol(MoveClassification classification);
    static QString flipTooltip(bool flipped);

    GamePreviewPane(Settings& settings, Services services, QWidget* parent = nullptr);

    // The game shown; none clears the pane.
    void setItem(std::optional<UnifiedGameItem> item);
    const std::optional<UnifiedGameItem>& item() const { return item_; }
    // The last preview read, for whichever game; shown only for the same game.
    const std::optional<GamePreview>& loaded() const { return loaded_; }
    bool showsPreview() const;
    int publishCount() const { return publishCount_; }
    void toggleFlipped();

    // The parts a test or a tour looks at.
    QLabel& namesLabel() const { return *names_; }
    QLabel& resultLabel() const { return *result_; }
    QWidget& placeholder() const { return *placeholder_; }
    MiniBoardView& board() const { return *board_; }
    QLabel& captionLabel() const { return *caption_; }
    QToolButton& flipButton() const { return *flip_; }
    QWidget& card() const { return *card_; }
    QWidget& accuracyRow() const { return *accuracyRow_; }
    QLabel& whiteAccuracy() const { return *whiteAccuracy_; }
    QLabel& blackAccuracy() const { return *blackAccuracy_; }
    // Null while the card has no curve.
    EvalSparklineView* curve() const { return curve_; }
    QWidget& classTable() const { return *table_; }
    QWidget& specialChips() const { return *chips_; }
    // The table's rows, one label per cell: symbol, name, White's count, Black's count.
    QList<QList<QLabel*>> classRows() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void startLoad(int generation, const QString& id, const QString& pgn);
    void publish(int generation, std::optional<GamePreview> read);
    void refreshHeader();
    void refreshBoard();
    void refreshCard();
    void refreshFlip();
    void sizeBoard();

    Settings& settings_;
    Services services_;
    std::optional<UnifiedGameItem> item_;
    std::optional<GamePreview> loaded_;
    int generation_ = 0;
    int publishCount_ = 0;

    QLabel* names_;
    QLabel* result_;
    QWidget* placeholder_;
    QWidget* boardBlock_;
    MiniBoardView* board_;
    QLabel* caption_;
    QToolButton* flip_;
    QWidget* card_;
    QWidget* accuracyRow_;
    QLabel* whiteAccuracy_;
    QLabel* blackAccuracy_;
    QVBoxLayout* cardLayout_;
    EvalSparklineView* curve_ = nullptr;
    QWidget* table_;
    QGridLayout* tableGrid_;
    QWidget* chips_;
    QLabel* brilliantChip_;
    QLabel* excellentChip_;
    // Last, so that it stops before the widgets go.
    SerialExecutor reader_{"game-preview"};
};

} // namespace corvane
