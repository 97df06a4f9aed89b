#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/studies/RepertoireIngestion.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyEntry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// The desktop's red and green, beside the palette's systemOrange.
inline constexpr AdaptiveColor systemRed{0xFF3B30, 0xFF453A};
inline constexpr AdaptiveColor systemGreen{0x34C759, 0x30D158};

// What the statistics sheet of one study shows: the ingestion's message
// while it runs, then the figures of the drill statistics.
class RepertoireStatsModel : public QObject {
    Q_OBJECT
  public:
    RepertoireStatsModel(StudyEntry study, std::shared_ptr<GameDocument> document,
                         RepertoirePerformance& performance, QObject* parent = nullptr);

    // Joins the study's running ingestion under `owner`, or starts one; the
    // figures follow when it ends. Called once, by the sheet's presenter.
    void start(QObject& owner, RepertoireIngestion::Sources sources);

    const StudyEntry& study() const { return study_; }
    const std::shared_ptr<GameDocument>& document() const { return document_; }
    const std::optional<RepertoirePerformance::StudyStats>& stats() const { return stats_; }
    const std::optional<QString>& ingestionProgress() const { return ingestionProgress_; }
    // Shown while the figures are not there yet.
    QString waitingText() const;
    QString title() const;

    // ---- How the figures read ------------------------------------------------
    // The nearest whole number and a percent sign.
    static QString percentText(double percent);
    // Red below 50, orange below 75, green from 75, on the unrounded value.
    static AdaptiveColor masteryColor(double percent);
    static QString movesText(const RepertoirePerformance::StudyStats& stats);
    static QString positionLine(const RepertoirePerformance::PositionSummary& position);
    // Heights in points, bottom-aligned: the largest count reaches 40, none falls below 4.
    static std::vector<int> activityBarHeights(const std::vector<int>& counts);
    static constexpr int activityBarWidth = 24;

  signals:
    void changed();

  private:
    void computeStats();

    StudyEntry study_;
    std::shared_ptr<GameDocument> document_;
    RepertoirePerformance& performance_;
    QPointer<RepertoireIngestion> ingestion_;
    std::optional<RepertoirePerformance::StudyStats> stats_;
    std::optional<QString> ingestionProgress_;
};

} // namespace corvane
