#pragma once

#include "core/model/EngineLine.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"

#include <QObject>

#include <optional>
#include <vector>

namespace corvane {

// The analysis state of one open game. For now it holds no analysis: no
// annotations, no live lines, live analysis only as a flag; the engine-backed
// model takes its place with the same members.
class AnalysisViewModel : public QObject {
    Q_OBJECT
  public:
    explicit AnalysisViewModel(QObject* parent = nullptr) : QObject(parent) {}

    // The annotation shown for the node.
    std::optional<MoveAnnotation> annotation(const MoveNode&) const { return std::nullopt; }
    // The live engine lines of the current position, none without a result.
    const std::optional<std::vector<EngineLine>>& enrichmentLinesStorage() const { return enrichmentLines_; }
    bool liveAnalysisEnabled() const { return liveAnalysisEnabled_; }

    // The next (or previous) main-line node classified inaccuracy or worse.
    MoveNode::Ptr nextMistakeNode(const MoveNode::Ptr&, const std::vector<MoveNode::Ptr>&, bool) const {
        return nullptr;
    }
    void refreshLiveAnalysis(const MoveNode::Ptr&) {}
    void setLiveAnalysis(bool enabled, const MoveNode::Ptr&) {
        if (enabled == liveAnalysisEnabled_)
            return;
        liveAnalysisEnabled_ = enabled;
        emit liveAnalysisEnabledChanged();
    }

  signals:
    void liveAnalysisEnabledChanged();
    void enrichmentLinesChanged();

  private:
    std::optional<std::vector<EngineLine>> enrichmentLines_;
    bool liveAnalysisEnabled_ = false;
};

} // namespace corvane
