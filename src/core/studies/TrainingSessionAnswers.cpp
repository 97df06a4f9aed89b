/*
 * Judges the moves the user plays and turns each verdict into drill statistics, counters and
 * progress along the line. An answer is compared by SAN with the expected node, then with mates,
 * then with the sibling branches of the study, whose quality comes from the analysis. An accepted
 * answer is recorded and moves the cursor on; a rejected one fails the line and holds the cursor
 * until the expected move is played. State changes only queue their signals, so each path that
 * alters the session ends with publish. The const queries apply the same SAN and sibling rules
 * without touching the session.
 */
#include "core/studies/TrainingSession.h"

#include "core/util/WinPercent.h"

namespace corvane {

// The unjudged case leaves the switch and shares the final return, so a value outside the enum
// also reads as "unjudged".
QString rawValue(TrainingSession::AlternativeQuality quality) {
    switch (quality) {
    case TrainingSession::AlternativeQuality::equallyGood:
        return QStringLiteral("equallyGood");
    case TrainingSession::AlternativeQuality::playable:
        return QStringLiteral("playable");
    case TrainingSession::AlternativeQuality::inferior:
        return QStringLiteral("inferior");
    case TrainingSession::AlternativeQuality::unjudged:
        break;
    }
    return QStringLiteral("unjudged");
}

// Searches by way of rawValue, so the two directions cannot drift apart. A new quality must be
// added to the list in the loop, or its text will not be read back. The match is exact, case
// included.
std::optional<TrainingSession::AlternativeQuality> alternativeQualityFromRawValue(QStringView text) {
    using Quality = TrainingSession::AlternativeQuality;
    for (Quality quality : {Quality::equallyGood, Quality::playable, Quality::inferior, Quality::unjudged}) {
        if (rawValue(quality) == text)
            return quality;
    }
    return std::nullopt;
}

// Drops the marks wherever they stand: "Qxf7+!" becomes "Qxf7", while "e8=Q+" keeps its promotion
// as "e8=Q". Both sides of a comparison must pass through here.
QString TrainingSession::normalizedSAN(const QString& san) {
    QString out;
    out.reserve(san.size());
    for (QChar c : san) {
        if (c != u'+' && c != u'#' && c != u'!' && c != u'?')
            out.append(c);
    }
    return out;
}

QString TrainingSession::answerKey() const {
    return RepertoirePerformance::positionKey(currentPosition());
}

// The hint must still be the one shown for this move, since it decides the credit and is cleared
// here on both paths. After a revealing hint the node stays out of answeredNodeIDs and
// cardsCorrect does not rise.
bool TrainingSession::record(const QString& key, const std::optional<QUuid>& studyID, const MoveNode& node,
                             bool reducedCredit) {
    assign(lastAnswerHint_, hint_, &TrainingSession::lastAnswerHintChanged);
    // A move found once the hint showed it is not known: it counts as a miss.
    if (hint_ == HintLevel::target || hint_ == HintLevel::solution) {
        recordMiss(key, studyID);
        failCurrentLine();
        setHint(HintLevel::none);
        return false;
    }
    assign(cardsCorrect_, cardsCorrect_ + 1, &TrainingSession::cardsCorrectChanged);
    if (studyID) {
        // Full credit needs both no hint and a move that is not merely playable; a piece hint
        // alone already makes it a soft hit.
        if (hint_ == HintLevel::none && !reducedCredit)
            performance_->recordHit(key, *studyID);
        else
            performance_->recordSoftHit(key, *studyID);
    }
    insertInto(answeredNodeIDs_, node.id(), &TrainingSession::answeredNodeIDsChanged);
    setHint(HintLevel::none);
    return true;
}

void TrainingSession::recordMiss(const QString& key, const std::optional<QUuid>& studyID) {
    if (studyID)
        performance_->recordMiss(key, *studyID);
}

TrainingSession::AlternativeQuality TrainingSession::alternativeQuality(const MoveNode& branch,
                                                                        const MoveNode& expected) const {
    const LineMeta* meta = currentMeta();
    if (!meta || !meta->analysis)
        return AlternativeQuality::unjudged;
    const auto branchVerdict = meta->analysis->moveVerdict(branch);
    const auto expectedVerdict = meta->analysis->moveVerdict(expected);
    if (!branchVerdict || !expectedVerdict)
        return AlternativeQuality::unjudged;
    // A positive difference means the branch loses more than the expected move. With losses of 6
    // and 1 the difference is 5, hence playable; with 12 and 1 it is 11, hence inferior. A branch
    // that loses less gives a negative value and counts as equally good. Both margins are
    // inclusive.
    const double d = branchVerdict->loss - expectedVerdict->loss;
    if (d <= equallyGoodMargin)
        return AlternativeQuality::equallyGood;
    return d <= playableMargin ? AlternativeQuality::playable : AlternativeQuality::inferior;
}

TrainingSession::Outcome TrainingSession::answer(const QString& playedSAN) {
    const MoveNode::Ptr expected = expectedNode();
    if (!expected)
        return Outcome::incorrect({});
    const QString expectedSAN = expected->san().value_or(QString());
    const QString played = normalizedSAN(playedSAN);
    const bool matches = played == normalizedSAN(expectedSAN);

    // The correction after a wrong move only lets the line go on.
    if (awaitingCorrection_) {
        // Another wrong try changes nothing: the miss is already recorded, and cardsSeen counts
        // the position once.
        if (!matches)
            return Outcome::incorrect(expectedSAN);
        setAwaitingCorrection(false);
        setHint(HintLevel::none);
        step();
        publish();
        return Outcome::correct();
    }

    assign(cardsSeen_, cardsSeen_ + 1, &TrainingSession::cardsSeenChanged);
    const std::optional<QUuid> studyID = currentLineStudyID();
    const QString key = answerKey();
    const auto accept = [&](bool reducedCredit) {
        // Recorded before step, while the cursor is still on the answered move. The result is not
        // needed: after a revealing hint the line counts as failed but still goes on, with no
        // correction asked.
        record(key, studyID, *expected, reducedCredit);
        setHint(HintLevel::none);
        step();
        publish();
    };
    const auto reject = [&] {
        recordMiss(key, studyID);
        failCurrentLine();
        setAwaitingCorrection(true);
        setHint(HintLevel::none);
        publish();
    };

    if (matches) {
        accept(false);
        return Outcome::correct();
    }
    // Tests the raw texts, because normalizedSAN removes the '#'. Any mate stands in for the
    // expected mate at full credit, whether or not the study holds it.
    if (playedSAN.contains(u'#') && expectedSAN.contains(u'#')) {
        accept(false);
        return Outcome::alternative(playedSAN, expectedSAN, AlternativeQuality::equallyGood, true);
    }
    if (const MoveNode::Ptr parent = expected->parent()) {
        for (const MoveNode::Ptr& child : parent->children()) {
            // The first sibling with the same SAN decides; ephemeral nodes never count as study
            // branches.
            if (child == expected || child->isEphemeral() ||
                normalizedSAN(child->san().value_or(QString())) != played)
                continue;
            const AlternativeQuality quality = alternativeQuality(*child, *expected);
            // An unjudged branch is refused like an inferior one, so without an analysis a study
            // alternative is a miss.
            const bool accepted =
                quality == AlternativeQuality::equallyGood || quality == AlternativeQuality::playable;
            if (accepted)
                accept(quality == AlternativeQuality::playable);
            else
                reject();
            return Outcome::alternative(playedSAN, expectedSAN, quality, accepted);
        }
    }
    reject();
    return Outcome::incorrect(expectedSAN);
}

// Does not test the move itself: the caller must already have established that it is as good. The
// credit goes to the expected node, and a revealing hint still turns it into a miss. While a
// correction is awaited nothing changes.
TrainingSession::Outcome TrainingSession::acceptMatingMove(const QString& playedSAN) {
    const MoveNode::Ptr expected = expectedNode();
    const QString expectedSAN = expected ? expected->san().value_or(QString()) : QString();
    if (!expected || awaitingCorrection_)
        return Outcome::incorrect(expectedSAN);
    assign(cardsSeen_, cardsSeen_ + 1, &TrainingSession::cardsSeenChanged);
    record(answerKey(), currentLineStudyID(), *expected, false);
    setHint(HintLevel::none);
    step();
    publish();
    return Outcome::alternative(playedSAN, expectedSAN, AlternativeQuality::equallyGood, true);
}

bool TrainingSession::isExpectedMove(const QString& playedSAN) const {
    const MoveNode::Ptr expected = expectedNode();
    return expected && normalizedSAN(playedSAN) == normalizedSAN(expected->san().value_or(QString()));
}

// Tells only that the branch exists, not that answer would accept it.
bool TrainingSession::isStudyAlternative(const QString& playedSAN) const {
    const MoveNode::Ptr expected = expectedNode();
    const MoveNode::Ptr parent = expected ? expected->parent() : nullptr;
    if (!parent)
        return false;
    const QString played = normalizedSAN(playedSAN);
    return std::any_of(parent->children().begin(), parent->children().end(), [&](const MoveNode::Ptr& child) {
        return child != expected && !child->isEphemeral() &&
               normalizedSAN(child->san().value_or(QString())) == played;
    });
}

bool TrainingSession::isFinalExerciseMove() const {
    // In a line of 5 nodes this holds only with the cursor at 4.
    return exerciseMode_ && !awaitingCorrection_ && expectedNode() && cursor_ == int(currentLine_.size()) - 1;
}

std::vector<std::pair<MoveNode::Ptr, TrainingSession::AlternativeQuality>>
TrainingSession::studyAlternatives() const {
    std::vector<std::pair<MoveNode::Ptr, AlternativeQuality>> alternatives;
    const MoveNode::Ptr expected = expectedNode();
    const MoveNode::Ptr parent = expected ? expected->parent() : nullptr;
    if (!parent)
        return alternatives;
    for (const MoveNode::Ptr& child : parent->children()) {
        if (child != expected && !child->isEphemeral())
            alternatives.emplace_back(child, alternativeQuality(*child, *expected));
    }
    return alternatives;
}

std::optional<StudyMoveVerdict> TrainingSession::expectedMoveVerdict() const {
    const LineMeta* meta = currentMeta();
    const MoveNode::Ptr expected = expectedNode();
    if (!meta || !meta->analysis || !expected)
        return std::nullopt;
    return meta->analysis->moveVerdict(*expected);
}

namespace SolutionEquivalence {

bool isEquivalent(std::optional<double> playedCentipawns, std::optional<int> playedMate,
                  std::optional<double> solutionCentipawns, std::optional<int> solutionMate) {
    // Against a forced mate only another mate will do.
    if (solutionMate && *solutionMate > 0)
        return playedMate && *playedMate > 0;
    const auto played = WinPercent::fromScore(playedCentipawns, playedMate);
    const auto solution = WinPercent::fromScore(solutionCentipawns, solutionMate);
    // The gap is signed, so a better move always passes: against a solution at 62, a move at 59.5
    // is equivalent and one at 58 is not. A side without a percentage gives false.
    return played && solution && *solution - *played <= tolerance;
}

} // namespace SolutionEquivalence

} // namespace corvane
