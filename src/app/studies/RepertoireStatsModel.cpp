/*
 * Holds the state behind a study's statistics sheet and formats its figures. start() joins or
 * launches the ingestion and copies its progress text; once that finishes, computeStats() drops
 * the text and asks the drill statistics for the figures. Both announce the new state through
 * changed(), so a listener only has to read the getters again. The static functions turn raw
 * figures into text, colours and bar heights without touching that state.
 */
#include "app/studies/RepertoireStatsModel.h"

#include "app/look/Palette.h"
#include "core/model/GameDocument.h"

#include <algorithm>
#include <cmath>

namespace corvane {

RepertoireStatsModel::RepertoireStatsModel(StudyEntry study, std::shared_ptr<GameDocument> document,
                                           RepertoirePerformance& performance, QObject* parent)
    : QObject(parent), study_(std::move(study)), document_(std::move(document)), performance_(performance) {}

void RepertoireStatsModel::start(QObject& owner, RepertoireIngestion::Sources sources) {
    ingestion_ = RepertoireIngestion::join(owner, study_, std::move(sources));
    connect(ingestion_, &RepertoireIngestion::progressChanged, this, [this] {
        // The QPointer goes null once the ingestion is destroyed, and this class does not own it.
        if (!ingestion_)
            return;
        ingestionProgress_ = ingestion_->progress();
        emit changed();
    });
    connect(ingestion_, &RepertoireIngestion::finished, this, &RepertoireStatsModel::computeStats);
    // A joined ingestion may have announced its progress before the connections above existed, so
    // the current text is fetched once by hand.
    ingestionProgress_ = ingestion_->progress();
    emit changed();
}

void RepertoireStatsModel::computeStats() {
    ingestionProgress_.reset();
    // Without a document the figures stay unset, and waitingText() falls back to its general
    // message.
    if (document_)
        stats_ = performance_.stats(study_.id, *document_);
    emit changed();
}

QString RepertoireStatsModel::waitingText() const {
    return ingestionProgress_.value_or(QStringLiteral("Calcul des statistiques…"));
}

QString RepertoireStatsModel::title() const {
    return QStringLiteral("Statistiques · ") + study_.title;
}

QString RepertoireStatsModel::percentText(double percent) {
    return QString::asprintf("%.0f%%", percent);
}

AdaptiveColor RepertoireStatsModel::masteryColor(double percent) {
    if (percent < 50)
        return systemRed;
    if (percent < 75)
        return Palette::systemOrange;
    return systemGreen;
}

QString RepertoireStatsModel::movesText(const RepertoirePerformance::StudyStats& stats) {
    return QString::number(stats.movesFromGames + stats.movesFromDrills) +
           QStringLiteral(" coups (drills + parties)");
}

QString RepertoireStatsModel::positionLine(const RepertoirePerformance::PositionSummary& position) {
    return QStringLiteral("Joué ") + QString::number(position.hits + position.misses) +
           QStringLiteral("×, raté ") + QString::number(position.misses) + QStringLiteral("× — box ") +
           QString::number(position.box);
}

std::vector<int> RepertoireStatsModel::activityBarHeights(const std::vector<int>& counts) {
    const int largest = counts.empty() ? 0 : *std::max_element(counts.cbegin(), counts.cend());
    const double scale = largest < 1 ? 1.0 : double(largest);
    std::vector<int> heights;
    heights.reserve(counts.size());
    // Counts of 0, 1 and 20 give 4, 4 and 40: one twentieth of 40 is only 2, which the floor
    // raises to 4. When all counts are zero the scale is 1, which avoids dividing by zero.
    for (const int count : counts)
        heights.push_back(int(std::lround(std::max(double(count) / scale * 40.0, 4.0))));
    return heights;
}

} // namespace corvane
