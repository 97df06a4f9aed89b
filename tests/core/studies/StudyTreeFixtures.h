#pragma once

#include "core/evaluation/EvaluationCacheKey.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvane::test {

// A study read from its movetext, from the standard start or from `fen`.
inline std::shared_ptr<GameDocument> studyOf(const QString& moves, const QString& fen = {}) {
    QString pgn = QStringLiteral("[Event \"Study\"]\n[Type \"Study\"]\n");
    if (!fen.isEmpty())
        pgn += QStringLiteral("[SetUp \"1\"]\n[FEN \"%1\"]\n").arg(fen);
    return PGNDocumentImporter::parse(pgn + QStringLiteral("\n") + moves + QStringLiteral("\n"));
}

// The node reached by playing `sans` from the root, each move chosen among
// the children by its SAN.
inline MoveNode::Ptr nodeAt(const GameDocument& document, const QStringList& sans) {
    MoveNode::Ptr node = document.root();
    for (const QString& san : sans) {
        MoveNode::Ptr next;
        for (const auto& child : node->children())
            if (child->san() == san)
                next = child;
        EXPECT_TRUE(next) << "no move " << san.toStdString();
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

inline QString keyAt(const GameDocument& document, const QStringList& sans) {
    return EvaluationCacheKey::make(nodeAt(document, sans)->position());
}

// Evaluations by position key, with one answer for every key not listed.
struct EvalTable {
    QHash<QString, std::optional<StudyPositionEval>> evals;
    std::optional<StudyPositionEval> otherwise = StudyPositionEval{0.0, std::nullopt, 13};

    void set(const QString& key, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
        evals.insert(key, StudyPositionEval{cp, mate, 13});
    }
    void drop(const QString& key) { evals.insert(key, std::nullopt); }
    StudyTreeAnalyzer::EvaluationLookup lookup() const {
        return [this](const QString& key) -> std::optional<StudyPositionEval> {
            const auto it = evals.constFind(key);
            return it == evals.constEnd() ? otherwise : *it;
        };
    }
};

} // namespace corvane::test
