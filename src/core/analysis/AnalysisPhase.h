#pragma once

#include <QUuid>

#include <type_traits>
#include <utility>
#include <variant>

namespace corvane {

// Where a game's analysis stands, as the analysis view publishes it.
class AnalysisPhase {
  public:
    struct Batch {
        double progress = 0; // fraction of the main line done, 0 to 1
    };
    struct Enriching {
        QUuid nodeID;
        int depth = 0;
    };
    struct Partial {
        int analyzed = 0;
        int expected = 0;
    };
    struct Idle {};
    struct Complete {};
    using Value = std::variant<Batch, Enriching, Partial, Idle, Complete>;

    AnalysisPhase() : value_(Idle{}) {}
    template <typename Case>
    requires(!std::is_same_v<Case, AnalysisPhase> && std::is_constructible_v<Value, Case>)
        AnalysisPhase(Case phase)
        : value_(std::move(phase)) {}

    static AnalysisPhase batch(double progress) { return Batch{progress}; }
    static AnalysisPhase enriching(const QUuid& nodeID, int depth) { return Enriching{nodeID, depth}; }
    static AnalysisPhase partial(int analyzed, int expected) { return Partial{analyzed, expected}; }
    static AnalysisPhase idle() { return Idle{}; }
    static AnalysisPhase complete() { return Complete{}; }

    const Value& value() const { return value_; }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value_); }

    // The single progress figure of the phase: the run's fraction while it goes
    // on, 1 once complete, 0 otherwise.
    double progressFigure() const;

  private:
    Value value_;
};

} // namespace corvane
