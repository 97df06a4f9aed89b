/*
 * Checks how drill statistics are kept per study: written to one JSON file each, read back, moved,
 * deleted, and turned into review dates, mastery and weighted picks. Most tests share a fixture
 * with a temporary folder and a clock they can set. They build one instance to act and often a
 * second on the same folder, because an instance keeps in memory what it has read and just a fresh
 * one proves what is on disk. Random draws come from a script or a fixed seed, so picks can be
 * worked out by hand. The last tests cover position keys and the shared instance.
 */
#include "core/studies/RepertoirePerformance.h"
#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "support/DrillStateEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Registration happens while statics are initialised, before any test runs. GoogleTest takes
// ownership of the environment, so it is not deleted here; the pointer exists to give the call a
// place to run.
[[maybe_unused]] testing::Environment* const drillStateEnvironment =
    testing::AddGlobalTestEnvironment(new test::DrillStateEnvironment);

// Stored dates count seconds from this instant, which is why a date one day later is expected in
// the file as 86400.0.
QDateTime referenceDate() {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

// Replays the draws it is given and remembers the bounds it was asked for.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<double> draws) : draws_(std::move(draws)) {}
    double bounded(double upper) override {
        bounds.push_back(upper);
        // at() throws once the script is used up, so a draw the test did not plan for fails it
        // instead of reading past the end.
        return draws_.at(next_++);
    }
    std::vector<double> bounds;

  private:
    std::vector<double> draws_;
    std::size_t next_ = 0;
};

class DrillStateTest : public testing::Test {
  protected:
    // Each call gives a new instance with an empty memory on the same folder. The clock lambda
    // reads the fixture's `now` at every call, so a test can advance time after the instance is
    // built.
    std::unique_ptr<RepertoirePerformance> make(std::unique_ptr<RandomSource> random = nullptr) {
        return std::make_unique<RepertoirePerformance>(
            dir.path(), [this] { return now; }, std::move(random));
    }

    // Gives an empty array both for a file that cannot be opened and for an empty one; the tests
    // use it to mean that nothing is stored under this id.
    QByteArray fileOf(const QUuid& id) const {
        QFile file(dir.filePath(id.toString(QUuid::WithoutBraces).toUpper() + ".json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFileOf(const QUuid& id, const QByteArray& bytes) {
        // The name must be built exactly as the class builds it, with the id in upper case and
        // without braces, or the instance under test would not find the planted bytes.
        QFile file(dir.filePath(id.toString(QUuid::WithoutBraces).toUpper() + ".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList corruptCopies() const { return QDir(dir.path()).entryList({"*.corrupt-*"}, QDir::Files); }

    test::TempDir dir;
    QDateTime now = referenceDate().addDays(1);
    const QUuid study = QUuid::createUuid();
    // The SAN is parsed from the starting position and dereferenced at once, so it must be a legal
    // first move for White. The key is free text and need not describe the position reached.
    RepertoirePerformance::Candidate candidate(const QString& san, const QString& key) const {
        return {*chess::parseSan(chess::Position::standard(), san.toStdString()), key};
    }
};

TEST_F(DrillStateTest, AFirstHitWritesTheStudysFileInTheStoredForm) {
    const auto drills = make();
    const QUuid untouched = QUuid::createUuid();
    // Asking for an unknown study yields an empty state, and the next check shows that the
    // question itself leaves no file behind.
    EXPECT_EQ(drills->drillState(untouched), StudyDrillState{});
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "reading a study without a file writes nothing";

    drills->recordHit("K", study);
    const QByteArray bytes = fileOf(study);
    ASSERT_FALSE(bytes.isEmpty()) << "named by the upper-case id";
    EXPECT_TRUE(bytes.contains("\n    ")) << "pretty printed";
    // Keys sorted, at both levels.
    EXPECT_LT(bytes.indexOf("\"positions\""), bytes.indexOf("\"version\""));
    // indexOf gives -1 for an absent key. With the offsets ascending and the first at least 0,
    // every key is both present and in alphabetical order.
    QList<qsizetype> at;
    for (const char* key : {"\"box\"", "\"cycleCounter\"", "\"hits\"", "\"lastSeen\"", "\"misses\""})
        at << bytes.indexOf(key);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.front() >= 0) << bytes.toStdString();

    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(top.value("version").toInteger(), 2);
    const QJsonObject k = top.value("positions").toObject().value("K").toObject();
    // A first hit moves the position from box 1 to box 2; the soft hit in the table further down
    // counts as a hit but stays in box 1.
    EXPECT_EQ(k.value("box").toInteger(), 2);
    EXPECT_EQ(k.value("cycleCounter").toInteger(), 0);
    EXPECT_EQ(k.value("hits").toInteger(), 1);
    EXPECT_EQ(k.value("misses").toInteger(), 0);
    // The clock stands one day after the reference date, so 24 * 3600 = 86400 seconds.
    EXPECT_EQ(k.value("lastSeen").toDouble(), 86400.0);

    // Another instance reads back what was written.
    EXPECT_EQ(make()->drillState(study), drills->drillState(study));
}

TEST_F(DrillStateTest, TheStoredFormRoundTrips) {
    StudyDrillState state;
    // Quote, backslash, line break, tab and a non-ASCII letter all need escaping or encoding in a
    // JSON key, so this key shows that no character is lost.
    state.positions.insert("quote \" back \\ line \n tab \t é", PositionStats{.hits = 1});
    state.positions.insert("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", PositionStats{.box = 5});
    state.version = 7;
    EXPECT_EQ(RepertoirePerformance::decode(RepertoirePerformance::encode(state)), state);
    // decode gives an optional, so this also shows that an empty state is stored as something
    // valid and not taken for a damaged file.
    EXPECT_EQ(RepertoirePerformance::decode(RepertoirePerformance::encode(StudyDrillState{})),
              StudyDrillState{});

    state = StudyDrillState{};
    state.positions.insert("A", PositionStats{.hits = 3, .misses = 1, .box = 4, .cycleCounter = 9});
    // 1500 ms is stored as 1.5 seconds, so fractions of a second survive. Position A has no date
    // and its key is left out altogether, hence a single "lastSeen" for two positions.
    state.positions.insert("B", PositionStats{.lastSeen = referenceDate().addMSecs(1500)});
    const QByteArray bytes = RepertoirePerformance::encode(state);
    EXPECT_EQ(bytes.count("lastSeen"), 1);
    EXPECT_TRUE(bytes.contains("1.5"));
    EXPECT_EQ(RepertoirePerformance::decode(bytes), state);
}

TEST_F(DrillStateTest, TheLegacyFormIsConvertedAndRewrittenAtOnce) {
    // The older form is a flat object from position key to cycle counter. It knows neither hits
    // nor boxes, so K becomes box 1 with no attempts and a counter of 3.
    writeFileOf(study, R"({"K": 3})");
    const StudyDrillState state = make()->drillState(study);
    StudyDrillState expected;
    expected.positions.insert("K", PositionStats{.hits = 0, .misses = 0, .box = 1, .cycleCounter = 3});
    EXPECT_EQ(state, expected);
    // The read alone rewrites the file; no record or update was made in between.
    EXPECT_EQ(RepertoirePerformance::decode(fileOf(study)), expected) << "rewritten in the current form";

    const QUuid empty = QUuid::createUuid();
    // An empty object counts as a valid older file with no positions. It is converted like the
    // other and not set aside as corrupt.
    writeFileOf(empty, "{}");
    EXPECT_EQ(make()->drillState(empty), StudyDrillState{});
    EXPECT_EQ(RepertoirePerformance::decode(fileOf(empty)), StudyDrillState{});
    EXPECT_TRUE(corruptCopies().isEmpty());
}

TEST_F(DrillStateTest, ADamagedFileReadsEmptyAndIsCopiedAsideBeforeTheNextSave) {
    const QByteArray whole =
        R"({"positions": {"K": {"box": 2, "cycleCounter": 0, "hits": 1, "misses": 0}}, "version": 2})";
    // Proves that the base text is valid, so each case below is rejected for its one change and
    // for nothing else.
    ASSERT_TRUE(RepertoirePerformance::decode(whole));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    for (const char* key : {"cycleCounter", "hits", "misses", "box"}) {
        QByteArray bytes = whole;
        // Renaming the key, colon included, keeps the text valid JSON while one required field
        // disappears.
        bytes.replace(QByteArray("\"") + key + "\":", "\"other\":");
        cases.push_back({key, bytes});
    }
    cases.push_back({"version", QByteArray(whole).replace("\"version\"", "\"other\"")});
    // Counts must be whole numbers: 1.5 hits makes the whole file damaged instead of being
    // rounded.
    cases.push_back({"a fractional count", QByteArray(whole).replace("\"hits\": 1", "\"hits\": 1.5")});
    cases.push_back(
        {"a date as text", QByteArray(whole).replace("\"hits\": 1", "\"hits\": 1, \"lastSeen\": \"x\"")});
    cases.push_back({"not JSON", "{\"positions\": "});
    cases.push_back({"a list", "[1, 2]"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QUuid id = QUuid::createUuid();
        const QString name = id.toString(QUuid::WithoutBraces).toUpper() + ".json";
        writeFileOf(id, c.bytes);
        const auto drills = make();
        EXPECT_EQ(drills->drillState(id), StudyDrillState{});
        // The copy is stamped with the injected clock, here 2001-01-02 at midnight, so the name
        // ends in ".corrupt-20010102000000".
        const QString copy = name + ".corrupt-" + now.toString("yyyyMMddHHmmss");
        ASSERT_TRUE(corruptCopies().contains(copy)) << corruptCopies().join(' ').toStdString();
        // The copy is made while reading, byte for byte, before any save could replace the
        // original.
        EXPECT_EQ(test::readFile(dir.filePath(copy).toStdString()), c.bytes.toStdString());
        EXPECT_EQ(fileOf(id), c.bytes) << "untouched until the next save";

        // The damaged file was read as empty, so this save stores M alone and replaces the old
        // bytes. K survives in the copy set aside.
        drills->recordMiss("M", id);
        const auto saved = RepertoirePerformance::decode(fileOf(id));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->positions.keys(), QStringList{"M"});
        QFile::remove(dir.filePath(copy));
    }
}

TEST_F(DrillStateTest, RecordsMoveTheBoxAndDateThePosition) {
    struct Case {
        const char* what;
        PositionStats before;
        // A pointer to member lets one loop run all three kinds of record; their signatures must
        // therefore stay the same.
        void (RepertoirePerformance::*record)(const QString&, const QUuid&);
        PositionStats after;
    };
    const QDateTime old = now.addDays(-3);
    // A hit moves up one box and stops at 5, a soft hit counts without moving, and a miss falls
    // back to box 1 from anywhere. The cycle counter passes through all of them unchanged.
    const Case cases[] = {
        {"first hit", {}, &RepertoirePerformance::recordHit, {.hits = 1, .box = 2}},
        {"first miss", {}, &RepertoirePerformance::recordMiss, {.misses = 1, .box = 1}},
        {"first soft hit", {}, &RepertoirePerformance::recordSoftHit, {.hits = 1, .box = 1}},
        {"hit in box 5",
         {.hits = 7, .box = 5, .lastSeen = old, .cycleCounter = 4},
         &RepertoirePerformance::recordHit,
         {.hits = 8, .box = 5, .cycleCounter = 4}},
        {"hit in box 3", {.hits = 2, .box = 3}, &RepertoirePerformance::recordHit, {.hits = 3, .box = 4}},
        {"soft hit in box 3",
         {.hits = 2, .box = 3},
         &RepertoirePerformance::recordSoftHit,
         {.hits = 3, .box = 3}},
        {"miss in box 4",
         {.hits = 5, .misses = 1, .box = 4, .cycleCounter = 2},
         &RepertoirePerformance::recordMiss,
         {.hits = 5, .misses = 2, .box = 1, .cycleCounter = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QUuid id = QUuid::createUuid();
        const auto drills = make();
        // An empty starting state is not written, so the "first" cases meet a study that has no
        // file at all.
        if (c.before != PositionStats{})
            drills->update(id, [&](StudyDrillState& state) { state.positions.insert("K", c.before); });
        (drills.get()->*c.record)("K", id);
        PositionStats expected = c.after;
        // The expected rows carry no date, because each record stamps the current time, also over
        // an older date as in the box 5 row.
        expected.lastSeen = now;
        EXPECT_EQ(drills->drillState(id).positions.value("K"), expected);
        EXPECT_EQ(make()->drillState(id).positions.value("K"), expected) << "saved";
    }
}

TEST_F(DrillStateTest, ReviewIntervalsAndDueTest) {
    // In days the steps are 0, 1, 3, 7 and 16 for boxes 1 to 5. Boxes below 1 wait 0 seconds and
    // boxes above 5 wait as long as box 5, so out-of-range values from a file still give a usable
    // interval.
    const std::pair<std::int64_t, double> intervals[] = {
        {-1, 0}, {0, 0}, {1, 0}, {2, 86400}, {3, 259200}, {4, 604800}, {5, 1382400}, {7, 1382400}};
    for (auto [box, seconds] : intervals)
        EXPECT_EQ(RepertoirePerformance::interval(box), seconds) << box;

    const QDateTime t = now;
    struct Case {
        const char* what;
        PositionStats stats;
        bool due;
    };
    // A position is due once its last date plus its interval is not later than now: in box 2,
    // 86399 s is one second short and 86400 s is enough. Without a date it is not due whatever its
    // box, and a date in the future is not due even in box 1, where the interval is 0.
    const Case cases[] = {
        {"box 2, 86399 s ago", {.box = 2, .lastSeen = t.addSecs(-86399)}, false},
        {"box 2, 86400 s ago", {.box = 2, .lastSeen = t.addSecs(-86400)}, true},
        {"box 5, 16 days ago", {.box = 5, .lastSeen = t.addDays(-16)}, true},
        {"box 1, seen now", {.box = 1, .lastSeen = t}, true},
        {"box 1, seen a moment later", {.box = 1, .lastSeen = t.addMSecs(1)}, false},
        {"never seen", {.box = 5}, false},
        {"never seen, box 1", {.hits = 3, .box = 1}, false},
        {"seen in the future", {.box = 2, .lastSeen = t.addDays(3)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepertoirePerformance::isDue(c.stats, t), c.due) << c.what;

    const auto drills = make();
    drills->update(study, [&](StudyDrillState& state) {
        // The description doubles as the position key, so dueKeys answers with the names of the
        // rows that are due.
        for (const Case& c : cases)
            state.positions.insert(c.what, c.stats);
    });
    // Three rows above expect true, and the count and the key set must both agree with isDue on
    // them.
    EXPECT_EQ(drills->dueCount(study, t), 3);
    EXPECT_EQ(drills->dueKeys(study, t),
              (QSet<QString>{"box 2, 86400 s ago", "box 5, 16 days ago", "box 1, seen now"}));
    EXPECT_EQ(drills->dueCount(QUuid::createUuid(), t), 0);
}

TEST_F(DrillStateTest, MasteryFollowsAttemptsAndBox) {
    using M = RepertoirePerformance::MasteryState;
    const auto drills = make();
    // "legacy" sits in box 5 but has neither hit nor miss, so it still counts as unseen. "box3"
    // was seen exactly 3 days ago, its full interval, and is due; "box4" has waited 1 of its 7
    // days and is not.
    drills->update(study, [&](StudyDrillState& state) {
        state.positions.insert("legacy", PositionStats{.box = 5, .cycleCounter = 2});
        state.positions.insert("box3", PositionStats{.hits = 1, .box = 3, .lastSeen = now.addDays(-3)});
        state.positions.insert("box4", PositionStats{.hits = 3, .box = 4, .lastSeen = now.addDays(-1)});
        state.positions.insert("missed", PositionStats{.misses = 1, .box = 1, .lastSeen = now});
    });
    struct Case {
        const char* key;
        RepertoirePerformance::Mastery mastery;
    };
    const Case cases[] = {
        {"unknown", {M::nonVue, false}}, {"legacy", {M::nonVue, false}},     {"box3", {M::aConsolider, true}},
        {"box4", {M::solide, false}},    {"missed", {M::aConsolider, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drills->mastery(c.key, study, now), c.mastery) << c.key;
}

TEST_F(DrillStateTest, WeightedPickFavoursWhatIsLeastKnown) {
    // The total weight is 7.5, with [0, 5) belonging to the first candidate and [5, 7.5) to the
    // second. The draws 4.99 and 5.0 test both sides of that border, and 7.4 lies near the upper
    // end.
    auto scripted = std::make_unique<ScriptedRandom>(std::vector<double>{4.99, 5.0, 7.4});
    // Taken before the pointer is moved away. The object lives on inside `drills`, so the
    // reference stays valid as long as `drills` does.
    ScriptedRandom& random = *scripted;
    const auto drills = make(std::move(scripted));
    // An empty list gives no move and uses no draw; otherwise the script and the recorded bounds
    // below would be off by one.
    EXPECT_FALSE(drills->weightedPick({}, study));

    drills->recordMiss("recent", study);
    // The instance sees this change through its clock. Ten seconds after the miss the position
    // still counts as recent, which halves its weight from 5 to 2.5.
    now = now.addSecs(10);
    const std::vector candidates{candidate("e4", "unknown"), candidate("d4", "recent")};
    // Weights 5 (no statistics) and 2.5 (box 1, seen 10 s ago).
    EXPECT_EQ(drills->weightedPick(candidates, study), candidates[0].move);
    EXPECT_EQ(drills->weightedPick(candidates, study), candidates[1].move);
    EXPECT_EQ(drills->weightedPick(candidates, study), candidates[1].move);
    EXPECT_EQ(random.bounds, (std::vector<double>{7.5, 7.5, 7.5}));

    // Nothing to weigh: the first, without a draw.
    drills->update(study, [](StudyDrillState& state) {
        // Boxes 6 and 7 lie above the highest box a hit can reach, and their weights add up to
        // nothing to draw from.
        state.positions.insert("six", PositionStats{.box = 6});
        state.positions.insert("seven", PositionStats{.box = 7});
    });
    const std::vector weightless{candidate("c4", "six"), candidate("Nf3", "seven")};
    EXPECT_EQ(drills->weightedPick(weightless, study), weightless[0].move);
    // Still the three earlier draws, so the fallback to the first candidate does not consume
    // randomness.
    EXPECT_EQ(random.bounds.size(), 3u);
}

TEST_F(DrillStateTest, ASeededSourceRepeatsItsPicks) {
    const std::vector candidates{candidate("e4", "a"), candidate("d4", "b"), candidate("c4", "c")};
    auto picks = [&] {
        // A new instance with the same seed for each run. Nothing is recorded between runs, so the
        // weights are equal too and the two lists of moves can match.
        const auto drills = make(std::make_unique<SeededRandomSource>(42));
        std::vector<chess::Move> moves;
        for (int i = 0; i < 30; ++i)
            moves.push_back(*drills->weightedPick(candidates, study));
        return moves;
    };
    // With the seed fixed, the check below that each candidate occurs gives the same answer at
    // every run and does not depend on luck.
    const auto first = picks();
    EXPECT_EQ(first, picks());
    // Without statistics every reply weighs the same: each comes up.
    for (const auto& c : candidates)
        EXPECT_NE(std::find(first.begin(), first.end(), c.move), first.end());
}

TEST_F(DrillStateTest, MovingAndDeletingStates) {
    const auto drills = make();
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), nothing = QUuid::createUuid();
    drills->recordHit("A", a);
    drills->recordMiss("B", b);
    const StudyDrillState stateOfA = drills->drillState(a);
    const StudyDrillState stateOfB = drills->drillState(b);

    // Moving a state onto itself must leave it alone; deleting the source after the copy would
    // lose it.
    drills->moveState(a, a);
    EXPECT_EQ(drills->drillState(a), stateOfA);
    drills->moveState(nothing, b);
    EXPECT_EQ(drills->drillState(b), stateOfB) << "moving from nothing leaves the destination";
    // A move from an unknown study does not create a file for it either.
    EXPECT_TRUE(fileOf(nothing).isEmpty());

    drills->moveState(a, b);
    EXPECT_EQ(drills->drillState(b), stateOfA) << "the destination is replaced";
    // A fresh instance confirms the move on disk, while the line before it may be answered from
    // memory.
    EXPECT_EQ(make()->drillState(b), stateOfA);
    EXPECT_TRUE(fileOf(a).isEmpty());
    EXPECT_EQ(drills->drillState(a), StudyDrillState{});

    // A file alone, not yet read, moves too.
    const QUuid c = QUuid::createUuid(), d = QUuid::createUuid();
    // Recorded through another instance, so `drills` has no memory of this study and must find its
    // file.
    make()->recordHit("C", c);
    drills->moveState(c, d);
    EXPECT_EQ(drills->drillState(d).positions.keys(), QStringList{"C"});

    // Deleting drops the memory too: a file written since is read afresh.
    drills->deleteState(d);
    EXPECT_TRUE(fileOf(d).isEmpty());
    // Written by another instance after the deletion. If `drills` had kept its old state, it would
    // still answer with C.
    make()->recordMiss("D", d);
    EXPECT_EQ(drills->drillState(d).positions.keys(), QStringList{"D"});
    drills->deleteState(QUuid::createUuid());
}

TEST_F(DrillStateTest, AStateIsReadOnceAndAFailedWriteKeepsItInMemory) {
    const auto drills = make();
    drills->recordHit("K", study);
    // The second instance reads K from the file, adds its own position and saves both, but the
    // first goes on answering from memory. Two live instances on one folder therefore do not see
    // each other's changes.
    make()->recordMiss("other", study);
    EXPECT_EQ(drills->drillState(study).positions.keys(), QStringList{"K"}) << "never reloaded while kept";

    // The folder does not exist, so no save can succeed. The two hits still add up in memory, from
    // box 1 to 2 to 3, and the folder is not created along the way.
    RepertoirePerformance nowhere(dir.filePath("missing/folder"), [this] { return now; });
    nowhere.recordHit("K", study);
    nowhere.recordHit("K", study);
    EXPECT_EQ(nowhere.drillState(study).positions.value("K").box, 3);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// Enough studies for one listing of the folder: each reads as `drillState` alone reads it,
// and a state already in memory is kept.
TEST_F(DrillStateTest, APreloadReadsWhatEachStudyAloneReads) {
    QList<QUuid> ids;
    for (int i = 0; i < 100; ++i)
        ids << QUuid::createUuid();
    // Every third study gets a file whose one key is its index. Study 1 then gets the older form
    // and study 2 a damaged file, and the rest have none, so the folder holds each kind of input.
    for (int i = 0; i < 100; i += 3)
        make()->recordHit(QString::number(i), ids[i]);
    writeFileOf(ids[1], R"({"K": 3})");
    writeFileOf(ids[2], "{\"positions\": ");
    const auto kept = make();
    const StudyDrillState before = kept->drillState(ids[0]);
    // Changes the file of study 0 after `kept` has read it. The preload must not replace what is
    // in memory, which is why study 0 is compared with `before` and the loop starts at 1.
    make()->recordMiss("later", ids[0]);

    std::vector<StudyDrillState> alone;
    // A new instance for each study, so no answer comes from an earlier listing or from memory.
    for (const QUuid& id : ids)
        alone.push_back(make()->drillState(id));
    kept->preload(ids);
    EXPECT_EQ(kept->drillState(ids[0]), before);
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(kept->drillState(ids[i]), alone[std::size_t(i)]) << i;
    EXPECT_EQ(alone[1].positions.value("K").cycleCounter, 3);
    EXPECT_EQ(alone[3].positions.keys(), QStringList{"3"});
    EXPECT_TRUE(alone[4].positions.isEmpty());
}

TEST_F(DrillStateTest, ADelayedSaveWritesOnceOnTheMainThreadAndFlushesAtTheEnd) {
    // From here on, work posted to the main thread waits in a queue until drainMainThread runs it,
    // which lets the test decide when the save happens.
    installQueuedMainThreadForTests();
    auto drills = make();
    drills->setSaveDelay(std::chrono::milliseconds(20));
    drills->recordHit("K", study);
    drills->recordMiss("L", study);
    // The save runs when the queue is drained, so this holds even if the 20 ms have already
    // passed.
    EXPECT_TRUE(fileOf(study).isEmpty()) << "an answer writes nothing at once";
    EXPECT_TRUE(drills->hasUnsavedChanges());

    // The timer posts the save; it runs where the queue is drained.
    ASSERT_TRUE(test::waitUntil([] { return drainMainThread() > 0; }));
    EXPECT_FALSE(drills->hasUnsavedChanges());
    EXPECT_EQ(make()->drillState(study), drills->drillState(study)) << "both records in one write";

    // What is pending when the object goes is written, and a late post finds nothing.
    drills->recordHit("M", study);
    // Destroying the instance writes the pending change at once. A save that its timer may already
    // have posted is still in the queue and must do nothing when drained on the next lines.
    drills.reset();
    EXPECT_TRUE(make()->drillState(study).positions.contains("M"));
    drainMainThread();

    // A deleted study's pending change is dropped, not written back.
    auto again = make();
    again->setSaveDelay(std::chrono::milliseconds(20));
    again->recordHit("N", study);
    // The deletion has to cancel the pending save as well; otherwise the flush on destruction
    // would bring the file back.
    again->deleteState(study);
    again.reset();
    EXPECT_TRUE(fileOf(study).isEmpty());
    drainMainThread();
    // Takes the queued poster away again, so that tests after this one do not post into a queue
    // nobody drains.
    mainThreadPoster().reset();
}

TEST(DrillKey, PlacementSideAndCastlingOnly) {
    // Each SAN is read in the position reached so far and must be legal there, since the result is
    // dereferenced without a check.
    const auto play = [](std::initializer_list<const char*> sans) {
        chess::Position position = chess::Position::standard();
        for (const char* san : sans)
            position = position.after(*chess::parseSan(position, san));
        return position;
    };
    EXPECT_EQ(RepertoirePerformance::positionKey(chess::Position::standard()),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq");
    EXPECT_EQ(RepertoirePerformance::positionKey(play({"e4"})),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq");
    // Other move numbers and move orders reach the same key.
    EXPECT_EQ(RepertoirePerformance::positionKey(play({"Nf3", "Nf6", "Ng1", "Ng8"})),
              RepertoirePerformance::positionKey(chess::Position::standard()));
    // The second order ends with the double step e2-e4 and the first with a knight move, so their
    // en passant and clock fields may differ; neither is part of the key.
    EXPECT_EQ(RepertoirePerformance::positionKey(play({"e4", "e5", "Nf3"})),
              RepertoirePerformance::positionKey(play({"Nf3", "e5", "e4"})));
    // Both kings are back on their squares but have lost the right to castle, so the castling
    // field becomes "-" and the key differs from that of the same placement after 1. e4 e5.
    EXPECT_EQ(RepertoirePerformance::positionKey(play({"e4", "e5", "Ke2", "Ke7", "Ke1", "Ke8"})),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w -");
}

TEST(DrillStateShared, LivesBelowTheInstalledStorageRoot) {
    const QString root = RepertoirePerformance::storageRoot().callOr(QString());
    ASSERT_FALSE(root.isEmpty()) << "installed by the test environment";
    EXPECT_EQ(RepertoirePerformance::shared().stateRoot(), root + "/Studies/.drill-state");
    EXPECT_TRUE(QFileInfo(RepertoirePerformance::shared().stateRoot()).isDir());

    test::TempDir other;
    // Built without a clock or random source, so the defaults apply.
    RepertoirePerformance mine(other.path());
    RepertoirePerformance::installShared(&mine);
    EXPECT_EQ(&RepertoirePerformance::shared(), &mine);
    // Must come before `mine` goes out of scope: the shared slot holds its address, and later
    // callers would reach a destroyed object.
    RepertoirePerformance::installShared(nullptr);
    EXPECT_NE(&RepertoirePerformance::shared(), &mine);
}

} // namespace
