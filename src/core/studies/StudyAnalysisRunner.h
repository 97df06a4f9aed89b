#pragma once

#include "chess/Piece.h"
#include "core/model/MoveNode.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

namespace corvane {

class BatchSearching;
class EvaluationCaching;
class SerialExecutor;

// Evaluates the positions the study tree analyser lists and turns them into
// its verdicts. Called on the main thread, which alone reads the tree: the
// positions are listed there, the waits on the engine or the cache happen one
// position at a time on the given lane, and every handler runs later on the
// main thread (through mainThreadPoster), where the verdicts are computed.
namespace StudyAnalysisRunner {

inline constexpr int defaultDepth = 13;
// Engine failures per call after which the lock is given up and taken again.
inline constexpr int recoveryBudget = 5;

struct Progress {
    int done = 0;  // successful searches so far
    int total = 0; // positions to evaluate
    double fraction() const { return total == 0 ? 1.0 : double(done) / double(total); }

    friend bool operator==(const Progress&, const Progress&) = default;
};

struct Request {
    MoveNode::Ptr root;
    chess::Color studyColor = chess::Color::white;
    int depth = defaultDepth;
    // Engine evaluations only, the evaluation cache not consulted.
    bool fresh = false;
};

// How a run ended: its analysis, or the error that stopped it.
struct Outcome {
    std::optional<StudyTreeAnalysis> analysis;
    // CancelledError for a cancellation, else what acquiring the lock threw.
    std::exception_ptr error;

    bool isCancelled() const;
};

using ProgressHandler = std::function<void(const Progress&)>;
using Done = std::function<void(Outcome)>;

// Searches every position with `engine` under its batch lock, held from the
// first search to the end whichever way the run ends. Reports 0 of N first,
// then i + 1 after each successful search only. A cancellation (the token, or
// the lane shutting down) is seen before each search. An engine that stopped
// answering costs its position and the lock is taken again, up to
// `recoveryBudget` times; other search errors cost the position alone.
// `done` runs exactly once unless the lane drops the job at shutdown.
void run(Request request, BatchSearching& engine, SerialExecutor& lane, std::stop_token cancel,
         ProgressHandler onProgress, Done done);

// Only what the cache holds at the request's depth or deeper: no engine, no
// progress, no failure. `fresh` is ignored.
void runCached(Request request, EvaluationCaching& cache, SerialExecutor& lane,
               std::function<void(StudyTreeAnalysis)> done);

} // namespace StudyAnalysisRunner

} // namespace corvane
