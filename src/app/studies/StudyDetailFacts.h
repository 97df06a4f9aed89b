#pragma once

#include "app/studies/MyStudiesBrowserModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace corvane::studydetail {

// A rate from 0 to 1 as a whole percent, truncated as a drill's summary
// truncates its accuracy: two thirds read "66%".
QString percentText(double fraction);

// The ply the pane shows: the one navigated to, else the smaller of 10 and the line's moves.
int currentPly(const std::optional<MyStudiesBrowserModel::MainLinePreview>& line,
               std::optional<int> previewPly);
// The move that led to the shown position; none at the start or without a line.
std::optional<std::pair<int, int>>
lastMoveHighlight(const std::optional<MyStudiesBrowserModel::MainLinePreview>& line,
                  std::optional<int> previewPly);

struct Navigation {
    bool canGoBack = false;
    bool canGoForward = false;
    QString plyText;
    QString endTooltip;
};
Navigation navigation(const MyStudiesBrowserModel::MainLinePreview& line, int ply);

// The values of the pane's rows; "…" while the metadata is a placeholder.
struct Rows {
    QString moves;
    QString variations;
    QString modified;
    QString folder;
    QString drills;
    QString success;
};
Rows rows(const StudyEntry& study, const MyStudiesBrowserModel::StudyMetadata& metadata,
          const MyStudiesBrowserModel::DrillSummary& drills, const std::optional<QString>& folderPath);

struct SummaryCell {
    QString value;
    QString caption;
    bool operator==(const SummaryCell&) const = default;
};
// The whole store's figures; the mean counts drilled studies only and shows only once one is drilled.
QList<SummaryCell>
summaryCells(const QList<StudyEntry>& studies, qsizetype folders,
             const std::function<MyStudiesBrowserModel::DrillSummary(const QUuid&)>& drills);

} // namespace corvane::studydetail
