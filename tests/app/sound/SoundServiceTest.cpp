/*
 * Tests the sound code at three levels: the synthesis and file-picking functions on their own,
 * Qt's real players, and SoundService driven through fakes. In the fixture tests, files written to
 * temporary folders stand for the sound sources, FakeFactory opens them, and each FakePlayer
 * appends its path and volume to a shared FakeAudio. Playing is asynchronous, so the tests queue
 * plays and then wait for the recorded count to rise before comparing names. The last test needs
 * no audio and checks which effect a chess move is given.
 */
#include "app/sound/SoundService.h"
#include "app/sound/SoundSynthesis.h"

#include "chess/Position.h"
#include "chess/San.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace corvane {
namespace {

using Effect = SoundEffect;

// Builds the value from the highest byte down, so bytes 01 02 00 00 give 0x0201 = 513. The quint8
// cast matters because char may be signed: without it a byte of 0x80 or more would sign-extend and
// set all the bits above it.
quint32 le32(const QByteArray& bytes, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

// Returns the raw unsigned bits; callers reading a sample cast the result to qint16 to get its
// sign back.
quint16 le16(const QByteArray& bytes, int at) {
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// The numbers hang together: 12127 samples of 2 bytes make 24254 data bytes, the 44-byte header
// brings the file to 24298, and the RIFF size leaves out its own first 8 bytes, giving 24290. The
// byte rate is 22050 * 2 = 44100. The last sample starts at 44 + 2 * 12126 = 24296, the final two
// bytes of the file.
TEST(SoundSynthesis, CheckmateWavHasItsExactHeaderAndSize) {
    const QByteArray wav = makeWav(synthesizeSound(Effect::checkmate), soundSampleRate);
    ASSERT_EQ(wav.size(), 24298);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 24290u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1); // PCM
    EXPECT_EQ(le16(wav, 22), 1); // mono
    EXPECT_EQ(le32(wav, 24), 22050u);
    EXPECT_EQ(le32(wav, 28), 44100u);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 24254u);
    const auto samples = synthesizeSound(Effect::checkmate);
    EXPECT_EQ(qint16(le16(wav, 44)), samples[0]);
    EXPECT_EQ(qint16(le16(wav, 44 + 2 * 12126)), samples.back());
}

TEST(SoundSynthesis, SamplesFollowTheNoiseAndStayInRange) {
    // The expected first sample is cut toward zero, not rounded or floored: a noise value of 0.5
    // gives 0.7 * 0.5 * 32767 = 11468.45, hence 11468, and -0.5 gives -11468.
    const auto noise = soundNoiseTable(soundNoiseSeed(QStringLiteral("move")));
    const auto move = synthesizeSound(Effect::move);
    ASSERT_EQ(move.size(), 2205u);
    // At t = 0 every sine is 0: only the noise term is left.
    EXPECT_EQ(move[0], std::int16_t(std::trunc(0.7 * noise[0] * 32767)));

    // At 22050 samples per second these last 0.1, 0.16, 0.3 and 0.55 seconds. The last product is
    // 12127.5, and the half sample is dropped.
    const std::pair<Effect, std::size_t> lengths[] = {
        {Effect::move, 2205}, {Effect::capture, 3528}, {Effect::check, 6615}, {Effect::checkmate, 12127}};
    for (const auto& [effect, length] : lengths) {
        SCOPED_TRACE(soundEffectName(effect).toStdString());
        const auto samples = synthesizeSound(effect);
        EXPECT_EQ(samples.size(), length);
        // The range is symmetric: -32768 fits in 16 bits but must not occur.
        for (const auto s : samples)
            ASSERT_TRUE(s >= -32767 && s <= 32767) << s;
        EXPECT_EQ(samples, synthesizeSound(effect)) << "the same seed gives the same sound";
    }
}

// The table has to be a pure function of its seed, since the synthesised sounds are compared
// sample by sample elsewhere. Its values include -1 but stay below 1.
TEST(SoundSynthesis, NoiseTableIsSeededAndBounded) {
    const auto seed = soundNoiseSeed(QStringLiteral("check"));
    EXPECT_EQ(seed & 1, 1u);
    EXPECT_NE(seed, soundNoiseSeed(QStringLiteral("capture")));
    const auto table = soundNoiseTable(seed);
    ASSERT_EQ(table.size(), 4096u);
    EXPECT_EQ(table, soundNoiseTable(seed));
    EXPECT_NE(table, soundNoiseTable(soundNoiseSeed(QStringLiteral("capture"))));
    for (const double v : table)
        ASSERT_TRUE(v >= -1.0 && v < 1.0) << v;
    // Seeds that differ only in the lowest bit start from the same state.
    EXPECT_EQ(soundNoiseTable(42), soundNoiseTable(43));
}

TEST(SoundSynthesis, PacksAndNames) {
    EXPECT_EQ(soundPackFromString("synth"), SoundPack::synth);
    // Any unrecognised name, the empty one included, falls back to wood rather than failing.
    for (const char* other : {"wood", "foo", ""})
        EXPECT_EQ(soundPackFromString(other), SoundPack::wood) << other;
    EXPECT_EQ(soundPackDisplayName(SoundPack::synth), QStringLiteral("Synthétisé"));
    EXPECT_EQ(soundPackDisplayName(SoundPack::wood), QStringLiteral("Bois (CC0)"));
}

// The ASSERT only leaves this helper, so a calling test goes on after a failed open. The file is
// closed, and its content flushed, when the QFile goes out of scope.
void touch(const QString& path, const QByteArray& content = "ok") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(SoundSynthesis, UserFilesRunWithoutAGapAndPreferWav) {
    struct Case {
        QStringList files;
        QStringList expected;
    };
    // The unnumbered file comes first, then -01, -02 and so on up to the first missing number:
    // with move-02 but no move-01, only move.wav is kept. A missing unnumbered file does not end
    // the run, as the lone move-01.wav shows. The extension is settled separately for each slot,
    // so an aiff and an mp3 can mix, while wav wins within one slot and m4a is ignored.
    const Case cases[] = {
        {{"move.wav", "move-01.wav", "move-02.mp3"}, {"move.wav", "move-01.wav", "move-02.mp3"}},
        {{"move.wav", "move-02.wav"}, {"move.wav"}},
        {{"move-01.wav"}, {"move-01.wav"}},
        {{"move.mp3", "move.wav", "move.aiff"}, {"move.wav"}},
        {{"move.aiff", "move-01.mp3"}, {"move.aiff", "move-01.mp3"}},
        {{"move.m4a", "capture.wav"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(' ').toStdString());
        test::TempDir dir;
        for (const QString& f : c.files)
            touch(dir.filePath(f));
        QStringList names;
        for (const QString& path : userSoundFiles(dir.path(), "move"))
            names << QFileInfo(path).fileName();
        EXPECT_EQ(names, c.expected);
    }
    // A small set of files is filled up to four players, while a set already larger than that
    // keeps one player per file.
    EXPECT_EQ(soundPoolTarget(1), 4);
    EXPECT_EQ(soundPoolTarget(3), 4);
    EXPECT_EQ(soundPoolTarget(6), 6);
}

// The shipped wood recordings and a synthesised tone open; a file that only
// bears a sound's name does not.
TEST(QtSoundPlayers, OpenOnlyDecodableFiles) {
    test::TempDir dir;
    const QString tone = dir.filePath("check.wav");
    {
        // The inner scope closes the file before the factory reads it; otherwise part of the tone
        // could still sit in the write buffer.
        QFile file(tone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(makeWav(synthesizeSound(Effect::check), soundSampleRate));
    }
    touch(dir.filePath("move.wav"), "bad");
    touch(dir.filePath("empty.mp3"), "");
    auto factory = makeQtSoundPlayerFactory();
    std::vector<std::unique_ptr<SoundPlayer>> players;
    players.push_back(factory->open(tone));
    EXPECT_NE(players.back(), nullptr);
    for (const char* name : {"move", "capture"}) {
        // CORVANE_SOURCE_DIR must expand to a string literal, as it is joined to the rest of the
        // path at compile time.
        const QString shipped = QStringLiteral(CORVANE_SOURCE_DIR "/resources/Sounds/wood/%1.wav").arg(name);
        players.push_back(factory->open(shipped));
        EXPECT_NE(players.back(), nullptr) << name;
    }
    EXPECT_EQ(factory->open(dir.filePath("move.wav")), nullptr);
    EXPECT_EQ(factory->open(dir.filePath("empty.mp3")), nullptr);
    EXPECT_EQ(factory->open(dir.filePath("missing.wav")), nullptr);
    // Each read ends; none is left in flight for Qt's cache to meet at exit.
    std::erase(players, nullptr);
    // Nulls are erased first because loading() is called on the remaining elements, and a failed
    // EXPECT_NE above does not stop the test.
    EXPECT_TRUE(test::waitUntil([&] {
        return std::none_of(players.begin(), players.end(), [](const auto& p) { return p->loading(); });
    }));
}

// Qt's players, each noting whether it was still reading its file when let go.
class WatchedFactory : public SoundPlayerFactory {
  public:
    // Shared by the factory and the players it wraps, and held by reference, so it must outlive
    // the service that owns them. The mutex lets players be opened and destroyed on different
    // threads.
    struct Record {
        std::mutex mutex;
        int opened = 0;
        int goneWhileLoading = 0;
    };
    explicit WatchedFactory(Record& record) : record_(record) {}
    // A file that cannot be opened is passed on as null and not counted, so opened is the number
    // of players that really exist.
    std::unique_ptr<SoundPlayer> open(const QString& path) override {
        auto player = inner_->open(path);
        if (!player)
            return nullptr;
        std::lock_guard lock(record_.mutex);
        ++record_.opened;
        return std::make_unique<Watched>(std::move(player), record_);
    }

  private:
    class Watched : public SoundPlayer {
      public:
        Watched(std::unique_ptr<SoundPlayer> inner, Record& record)
            : inner_(std::move(inner)), record_(record) {}
        // The body runs before inner_ is destroyed, so the wrapped player can still be asked
        // whether it is reading.
        ~Watched() override {
            std::lock_guard lock(record_.mutex);
            record_.goneWhileLoading += inner_->loading() ? 1 : 0;
        }
        void play(float volume) override { inner_->play(volume); }
        bool loading() const override { return inner_->loading(); }
        void onLoadingChanged(QObject* context, std::function<void()> changed) override {
            inner_->onLoadingChanged(context, std::move(changed));
        }

      private:
        std::unique_ptr<SoundPlayer> inner_;
        Record& record_;
    };
    std::unique_ptr<SoundPlayerFactory> inner_ = makeQtSoundPlayerFactory();
    Record& record_;
};

// A service that goes, or reloads, right after a play never lets a player go
// while it reads its file: Qt's sample cache would hang the process at exit.
TEST(QtSoundPlayers, NoReadIsLeftInFlightByAReloadOrTheServiceGoing) {
    test::ScopedSettings settings;
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reloaded" : "played");
        test::TempDir dir;
        WatchedFactory::Record record;
        {
            // The service lives in an inner block so that its destructor has run, and its players
            // are gone, before the counts are checked.
            SoundService sounds(
                Settings::shared(), std::make_unique<WatchedFactory>(record),
                {.userFolder = dir.filePath("Sounds"), .cacheFolder = dir.filePath("Cache"), .woodFile = {}});
            sounds.play(Effect::move);
            if (reload)
                sounds.reloadAsync();
        }
        // Each effect has a single source file here, so a build opens 4 effects * 4 players = 16,
        // and a reload brings the total to 32. The count also shows that a build already asked for
        // is completed, not abandoned, when the service goes.
        const int perBuild = int(std::size(allSoundEffects)) * soundPoolTarget(1);
        EXPECT_EQ(record.opened, reload ? 2 * perBuild : perBuild);
        EXPECT_EQ(record.goneWhileLoading, 0);
    }
}

// Records what the service opens and plays; no audio device involved.
struct FakeAudio {
    // Guards both lists. It is not recursive, so playedNames() and playCount() must not be called
    // by code that already holds it.
    std::mutex mutex;
    QStringList opened;
    std::vector<std::pair<QString, float>> plays;

    QStringList playedNames() {
        std::lock_guard lock(mutex);
        QStringList names;
        for (const auto& [path, volume] : plays)
            names << QFileInfo(path).fileName();
        return names;
    }
    std::size_t playCount() {
        std::lock_guard lock(mutex);
        return plays.size();
    }
};

// Overrides only play(), relying on SoundPlayer's own defaults for the loading methods.
class FakePlayer : public SoundPlayer {
  public:
    FakePlayer(FakeAudio& audio, QString path) : audio_(audio), path_(std::move(path)) {}
    void play(float volume) override {
        std::lock_guard lock(audio_.mutex);
        audio_.plays.emplace_back(path_, volume);
    }

  private:
    FakeAudio& audio_;
    QString path_;
};

class FakeFactory : public SoundPlayerFactory {
  public:
    explicit FakeFactory(FakeAudio& audio) : audio_(audio) {}
    // A file holding "bad" cannot be decoded.
    std::unique_ptr<SoundPlayer> open(const QString& path) override {
        // A missing file gives null just as an undecodable one does; other content, such as the
        // "ok" that touch() writes, counts as playable.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() == "bad")
            return nullptr;
        std::lock_guard lock(audio_.mutex);
        audio_.opened << path;
        return std::make_unique<FakePlayer>(audio_, path);
    }

  private:
    FakeAudio& audio_;
};

class SoundServiceTest : public ::testing::Test {
  protected:
    // Only move and capture get a recording, so check and checkmate have to be synthesised even
    // with the wood pack.
    void SetUp() override {
        QDir().mkpath(user());
        QDir().mkpath(wood());
        touch(QDir(wood()).filePath("move.wav"));
        touch(QDir(wood()).filePath("capture.wav"));
    }

    QString user() const { return root.filePath("Sounds"); }
    QString cache() const { return root.filePath("Cache"); }
    QString wood() const { return root.filePath("wood"); }

    // Built on first use, so a test can lay out its user files and settings beforehand. Files
    // added after that first call need a reloadAsync() to be noticed.
    SoundService& service() {
        if (!service_) {
            const QString woodFolder = wood();
            SoundService::Places places{
                .userFolder = user(),
                .cacheFolder = cache(),
                .woodFile = [woodFolder](const QString& name) -> std::optional<QString> {
                    const QString path = QDir(woodFolder).filePath(name + ".wav");
                    if (QFileInfo::exists(path))
                        return path;
                    return std::nullopt;
                }};
            service_ = std::make_unique<SoundService>(
                Settings::shared(), std::make_unique<FakeFactory>(audio), std::move(places));
        }
        return *service_;
    }

    // Plays in order and returns the file names that sounded.
    QStringList playAll(const std::vector<Effect>& effects) {
        // Earlier plays must have sounded already, or they would be counted among the new ones.
        // With one play recorded and two requested, the wait ends at three and mid(1) returns the
        // last two names.
        const std::size_t before = audio.playCount();
        for (const Effect e : effects)
            service().play(e);
        EXPECT_TRUE(test::waitUntil([&] { return audio.playCount() == before + effects.size(); }));
        return audio.playedNames().mid(int(before));
    }

    // Members are destroyed in reverse order, so the service and its players go first, while the
    // audio record, folder and settings they use still exist.
    test::ScopedSettings settings;
    test::TempDir root;
    FakeAudio audio;
    std::unique_ptr<SoundService> service_;
};

// Three files are filled up to four players by opening the first again, and the rotation runs over
// players, not files. The fifth play therefore wraps from the second move.wav to the first, which
// is why that name sounds twice in a row.
TEST_F(SoundServiceTest, NumberedVariantsPlayInRotation) {
    touch(QDir(user()).filePath("move.wav"));
    touch(QDir(user()).filePath("move-01.wav"));
    touch(QDir(user()).filePath("move-02.mp3"));
    const std::vector<Effect> six(6, Effect::move);
    EXPECT_EQ(playAll(six),
              QStringList({"move.wav", "move-01.wav", "move-02.mp3", "move.wav", "move.wav", "move-01.wav"}));
    QStringList movesOpened;
    for (const QString& path : audio.opened)
        if (QFileInfo(path).baseName().startsWith("move"))
            movesOpened << QFileInfo(path).fileName();
    EXPECT_EQ(movesOpened, QStringList({"move.wav", "move-01.wav", "move-02.mp3", "move.wav"}));
}

TEST_F(SoundServiceTest, SourcesFollowThePack) {
    struct Case {
        const char* pack;
        bool woodPresent;
        QStringList expected; // move, capture, check, checkmate
    };
    // The case without recordings must stay last, because the wood folder is deleted and not
    // restored.
    const Case cases[] = {
        {"wood", true, {"wood/move.wav", "wood/capture.wav", "Cache/check.wav", "Cache/checkmate.wav"}},
        {"foo", true, {"wood/move.wav", "wood/capture.wav", "Cache/check.wav", "Cache/checkmate.wav"}},
        {"synth", true, {"Cache/move.wav", "Cache/capture.wav", "Cache/check.wav", "Cache/checkmate.wav"}},
        {"wood", false, {"Cache/move.wav", "Cache/capture.wav", "Cache/check.wav", "Cache/checkmate.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + (c.woodPresent ? " with" : " without") + " the recordings");
        if (!c.woodPresent)
            QDir(wood()).removeRecursively();
        Settings::shared().setValue("tessalt.sound.pack", c.pack);
        service().reloadAsync();
        // Each case waits for its four plays, so this count is settled and marks where the next
        // four begin. Those plays are queued right after the reload and must already use the new
        // sources.
        const std::size_t before = audio.playCount();
        for (const Effect e : allSoundEffects)
            service().play(e);
        ASSERT_TRUE(test::waitUntil([&] { return audio.playCount() == before + 4; }));
        QStringList got;
        {
            std::lock_guard lock(audio.mutex);
            for (std::size_t i = before; i < audio.plays.size(); ++i) {
                const QFileInfo info(audio.plays[i].first);
                got << info.dir().dirName() + "/" + info.fileName();
            }
        }
        EXPECT_EQ(got, c.expected);
    }
    // The synthesised file is the tone itself.
    QFile mate(QDir(cache()).filePath("checkmate.wav"));
    ASSERT_TRUE(mate.open(QIODevice::ReadOnly));
    EXPECT_EQ(mate.readAll(), makeWav(synthesizeSound(Effect::checkmate), soundSampleRate));
}

// A user file takes the effect over even when it cannot be decoded: the wood move.wav from SetUp()
// is there, yet it is not used instead.
TEST_F(SoundServiceTest, UndecodableUserFileLeavesTheEffectSilent) {
    touch(QDir(user()).filePath("move.wav"), "bad");
    // The capture after the move shows the move was tried and made no sound.
    EXPECT_EQ(playAll({Effect::capture}), QStringList({"capture.wav"}));
    service().play(Effect::move);
    EXPECT_EQ(playAll({Effect::capture}), QStringList({"capture.wav"}));
    EXPECT_EQ(audio.playCount(), 2u);
}

// Four plays sound in all, at indexes 0 to 3; the two requested while disabled leave no entry.
// Volumes are checked by index: 0.7 is the default, and 1.5 is cut to 1.
TEST_F(SoundServiceTest, DisabledQueuesNothingAndVolumeAppliesOnTheNextPlay) {
    touch(QDir(user()).filePath("move.wav"));
    touch(QDir(user()).filePath("move-01.wav"));
    EXPECT_TRUE(service().isEnabled());
    EXPECT_DOUBLE_EQ(service().volume(), 0.7);
    EXPECT_EQ(playAll({Effect::move}), QStringList({"move.wav"}));

    Settings::shared().setValue("tessalt.sound.enabled", false);
    EXPECT_FALSE(service().isEnabled());
    service().play(Effect::move);
    service().play(Effect::move);
    Settings::shared().setValue("tessalt.sound.enabled", true);
    EXPECT_EQ(playAll({Effect::move}), QStringList({"move-01.wav"})) << "the rotation did not move";

    Settings::shared().setValue("tessalt.sound.volume", 0.25);
    playAll({Effect::move});
    Settings::shared().setValue("tessalt.sound.volume", 1.5);
    playAll({Effect::move});
    // Taken only after the last playAll(), which locks the same mutex and would otherwise
    // deadlock.
    std::lock_guard lock(audio.mutex);
    ASSERT_EQ(audio.plays.size(), 4u);
    EXPECT_FLOAT_EQ(audio.plays[0].second, 0.7f);
    EXPECT_FLOAT_EQ(audio.plays[2].second, 0.25f);
    EXPECT_FLOAT_EQ(audio.plays[3].second, 1.0f) << "a player takes at most full volume";
}

TEST_F(SoundServiceTest, ReloadPicksUpNewFilesAndRestartsTheRotation) {
    touch(QDir(user()).filePath("move.wav"));
    EXPECT_EQ(playAll({Effect::move}), QStringList({"move.wav"}));
    // The players were opened before this file existed, so the next play still gives move.wav.
    touch(QDir(user()).filePath("move-01.wav"));
    EXPECT_EQ(playAll({Effect::move}), QStringList({"move.wav"})) << "not before a reload";
    service().reloadAsync();
    EXPECT_EQ(playAll({Effect::move, Effect::move}), QStringList({"move.wav", "move-01.wav"}));
}

// The sound of the move that leads to a node, from a position and a move.
std::optional<Effect> effectOf(const char* fen, const char* san) {
    // The position, the move and the resulting position are dereferenced directly, so callers must
    // pass a valid FEN and a move that is legal in it.
    const auto position = chess::Position::fromFen(fen);
    const auto root = MoveNode::makeRoot(*position);
    const auto move = chess::parseSan(*position, san);
    const auto next = position->play(*move);
    const auto child = MoveNode::makeChild(QUuid::createUuid(), *move, *next, root);
    root->appendChild(child);
    return SoundService::effectFor(*child);
}

TEST(SoundEffectFor, PicksMateThenCheckThenCapture) {
    struct Case {
        const char* fen;
        const char* san;
        Effect expected;
    };
    // Several rows satisfy two rules to pin the priority: Qxd8+ captures but sounds as check,
    // since the king can retake, and Rxa8# captures but sounds as checkmate. In dxe6 the pawn is
    // taken en passant, so the target square is empty and yet it counts as a capture.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", Effect::move},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", Effect::capture},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "dxe6", Effect::capture},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", Effect::move},
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", "Qf7+", Effect::check},
        {"4k3/8/5n2/8/8/8/8/4KR2 w - - 0 1", "Rxf6", Effect::capture},
        {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", "Qxd8+", Effect::check},
        {"r5k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "Rxa8#", Effect::checkmate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.san);
        EXPECT_EQ(effectOf(c.fen, c.san), c.expected);
    }
}

} // namespace
} // namespace corvane
