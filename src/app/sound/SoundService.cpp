/*
 * Plays short sounds for moves and other events from pools of players that live on a thread of
 * their own. `SoundService` reads the settings on the caller's thread and posts effect, pack and
 * volume to `SoundQueue`, which fills the pools on first use and then takes their players in turn.
 * A reload drops the pools, builds them again and sends back a `SoundReload` telling which source
 * each effect took. The service's destructor has the queue let its players go on the sound thread
 * before that thread is stopped.
 */
#include "app/sound/SoundService.h"

#include "chess/Rules.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CoreResourceLocator.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QSaveFile>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace corvane {

namespace {

const QString packKey = QStringLiteral("tessalt.sound.pack");
const QString volumeKey = QStringLiteral("tessalt.sound.volume");

// QSoundEffect reports a bad file only later, from its event loop: the header
// is checked here so a file that cannot play is no source at all.
bool isPlayablePcmWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A plain header takes 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's start, 44 in all; the 64 read leave some room for a chunk before the format.
    const QByteArray head = file.read(64);
    if (head.size() < 44 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    // The format chunk need not come first, so it is searched for. It needs 8 bytes of chunk
    // header and 16 of content: found at 12, it must end by byte 36.
    const int fmt = head.indexOf("fmt ");
    if (fmt < 0 || fmt + 24 > head.size())
        return false;
    // The format tag is two bytes, low byte first: 01 00 reads as 1, fe ff as 0xfffe. A tag other
    // than the three below refuses the file.
    const auto format = quint16(quint8(head[fmt + 8]) | (quint8(head[fmt + 9]) << 8));
    return format == 1 || format == 3 || format == 0xfffe;
}

class EffectPlayer : public SoundPlayer {
  public:
    explicit EffectPlayer(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }
    void play(float volume) override {
        effect_.setVolume(volume);
        // Stopped first, so a player still sounding from an earlier turn starts over.
        effect_.stop();
        effect_.play();
    }
    bool loading() const override { return effect_.status() == QSoundEffect::Loading; }
    void onLoadingChanged(QObject* context, std::function<void()> changed) override {
        // Queued: the effect may be let go of from `changed`, never inside its own signal.
        QObject::connect(&effect_, &QSoundEffect::statusChanged, context, std::move(changed),
                         Qt::QueuedConnection);
    }

  private:
    QSoundEffect effect_;
};

class MediaPlayer : public SoundPlayer {
  public:
    explicit MediaPlayer(const QString& path) {
        player_.setAudioOutput(&output_);
        player_.setSource(QUrl::fromLocalFile(path));
    }
    void play(float volume) override {
        output_.setVolume(volume);
        // Back to the start, since a player taken again may be partway through or at the end of
        // its file.
        player_.setPosition(0);
        player_.play();
    }

  private:
    // Declared before `player_` and so destroyed after it: the player never holds an output that
    // is gone.
    QAudioOutput output_;
    QMediaPlayer player_;
};

class QtSoundPlayerFactory : public SoundPlayerFactory {
  public:
    // The extension picks the player: `.wav` files pass the header check and play as effects,
    // others need only open and be non-empty. Null means the source gave no player, which
    // `openPool` counts as unreadable.
    std::unique_ptr<SoundPlayer> open(const QString& path) override {
        if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            return isPlayablePcmWav(path) ? std::make_unique<EffectPlayer>(path) : nullptr;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            return nullptr;
        return std::make_unique<MediaPlayer>(path);
    }
};

} // namespace

std::unique_ptr<SoundPlayerFactory> makeQtSoundPlayerFactory() {
    return std::make_unique<QtSoundPlayerFactory>();
}

// The pools and rotations; touched on the sound thread only.
class SoundQueue : public QObject {
  public:
    // Runs on the service's thread, before the queue is moved, so it opens no player: those are
    // created by the first load and thus belong to the sound thread.
    SoundQueue(std::unique_ptr<SoundPlayerFactory> factory, SoundService::Places places)
        : factory_(std::move(factory)), places_(std::move(places)) {}

    void playNow(SoundEffect effect, SoundPack pack, float volume) {
        ensureLoaded(pack);
        auto it = players_.find(effect);
        if (it == players_.end() || it->second.empty())
            return;
        // Takes the pool's players in turn, so quick repeats overlap instead of cutting each other
        // off. With 3 players the indices run 0, 1, 2, then 3 % 3 = 0; storing `i + 1` keeps the
        // counter from growing past the pool's size.
        int& next = rrIndex_[effect];
        const int i = next % int(it->second.size());
        next = i + 1;
        it->second[std::size_t(i)]->play(volume);
    }

    SoundReload reload(SoundPack pack) {
        for (auto& [effect, pool] : players_)
            letGo(std::move(pool));
        players_.clear();
        rrIndex_.clear();
        // Cleared before the call below, which would otherwise load nothing and return an empty
        // report.
        loaded_ = false;
        return ensureLoaded(pack);
    }

    // Returns once no player reads its file any more, or after `bound`.
    void settle(std::chrono::milliseconds bound) {
        if (!anyLoading())
            return;
        // The timer and the status connections have `loop` as their context, so they end with it
        // and `check`, which holds it by reference, cannot run afterwards.
        QEventLoop loop;
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        const auto check = [this, &loop] {
            if (!anyLoading())
                loop.quit();
        };
        forEachPlayer([&](SoundPlayer& player) {
            if (player.loading())
                player.onLoadingChanged(&loop, check);
        });
        // A nested loop is needed because the effects report their status through this thread's
        // events; merely blocking here would wait out the whole bound.
        loop.exec();
    }

    // Lets every player go while this thread still runs: a QSoundEffect
    // deletes its internals later, which a finished thread would never do.
    void close(std::chrono::milliseconds bound) {
        settle(bound);
        players_.clear();
        leaving_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private:
    // Takes the pool by value: players that are done loading are destroyed with it on return,
    // while those still loading move to `leaving_` until `dropLoaded` finds them finished.
    void letGo(std::vector<std::unique_ptr<SoundPlayer>> pool) {
        for (auto& player : pool) {
            if (!player->loading())
                continue;
            player->onLoadingChanged(this, [this] { dropLoaded(); });
            leaving_.push_back(std::move(player));
        }
    }

    void dropLoaded() {
        // Asks each player again instead of trusting the signal, so one call may drop several, or
        // none if the status changed but loading goes on.
        std::erase_if(leaving_, [](const auto& player) { return !player->loading(); });
    }

    // Covers `leaving_` too, so `settle` also waits for players of earlier reloads. Although
    // const, it hands out modifiable players, which `settle` needs to attach its callback.
    template <typename F> void forEachPlayer(F&& f) const {
        for (const auto& [effect, pool] : players_)
            for (const auto& player : pool)
                f(*player);
        for (const auto& player : leaving_)
            f(*player);
    }

    bool anyLoading() const {
        bool any = false;
        forEachPlayer([&](const SoundPlayer& player) { any = any || player.loading(); });
        return any;
    }

    // `pack` counts only for the call that fills the pools: once loaded, a changed pack setting
    // has no effect until `reload`, and the report returned is empty.
    SoundReload ensureLoaded(SoundPack pack) {
        SoundReload result;
        if (loaded_)
            return result;
        for (const SoundEffect effect : allSoundEffects) {
            auto pool = loadPlayers(effect, pack, result);
            if (!pool.empty())
                players_[effect] = std::move(pool);
        }
        // Set even if no player could be opened, so a play request does not try all the files
        // again.
        loaded_ = true;
        return result;
    }

    // The user's files, else the pack's, else the synthesised tone. A user's
    // file that cannot be read is skipped: with none readable the effect is silent.
    std::vector<std::unique_ptr<SoundPlayer>> loadPlayers(SoundEffect effect, SoundPack pack,
                                                          SoundReload& result) {
        using Source = SoundReload::Source;
        const QString name = soundEffectName(effect);
        QDir().mkpath(places_.userFolder);
        // Starts as `userFiles` and is replaced when the pack or the tone steps in. If no source
        // is found at all, the empty pool turns it into `none` below.
        SoundReload::Taken taken{effect, Source::userFiles, {}};
        QStringList sources = userSoundFiles(places_.userFolder, name);
        if (sources.isEmpty() && pack == SoundPack::wood && places_.woodFile) {
            if (auto file = places_.woodFile(name)) {
                sources << *file;
                taken.source = Source::pack;
            }
        }
        if (sources.isEmpty()) {
            if (auto file = writeSynthesised(effect)) {
                sources << *file;
                taken.source = Source::synthesised;
            }
        }
        std::vector<bool> opened;
        auto pool = openPool(sources, opened);
        // Sorts the user's files by whether they gave a player: with a.wav opened and b.wav
        // refused, `files` gets a.wav and `unreadable` gets b.wav.
        if (taken.source == Source::userFiles)
            for (qsizetype i = 0; i < sources.size(); ++i)
                (opened[std::size_t(i)] ? taken.files : result.unreadable)
                    << QFileInfo(sources[i]).fileName();
        if (pool.empty())
            taken.source = Source::none;
        result.taken.push_back(taken);
        return pool;
    }

    // Players over `sources` in turn; `opened` says which source gave one.
    std::vector<std::unique_ptr<SoundPlayer>> openPool(const QStringList& sources,
                                                       std::vector<bool>& opened) {
        std::vector<std::unique_ptr<SoundPlayer>> pool;
        opened.assign(std::size_t(sources.size()), false);
        if (sources.isEmpty())
            return pool;
        const int target = soundPoolTarget(int(sources.size()));
        // Goes round the sources until the pool is full, giving up after three tries per wanted
        // player. Were the target 4, with a readable and b not, a would fill the pool on the
        // seventh try; with neither readable the loop ends after 12 and the pool stays empty.
        for (int k = 0; k < 3 * target && int(pool.size()) < target; ++k) {
            const auto i = std::size_t(k % sources.size());
            if (auto player = factory_->open(sources[qsizetype(i)])) {
                pool.push_back(std::move(player));
                opened[i] = true;
            }
        }
        return pool;
    }

    // Written on each build so a reload plays the tone this build made.
    std::optional<QString> writeSynthesised(SoundEffect effect) {
        if (!QDir().mkpath(places_.cacheFolder))
            return std::nullopt;
        const QString path =
            QDir(places_.cacheFolder).filePath(soundEffectName(effect) + QStringLiteral(".wav"));
        // The tone goes to a temporary file that replaces the old one on commit, so a player never
        // opens a half-written file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write(makeWav(synthesizeSound(effect), soundSampleRate));
        // Also fails if the write above did, which is why that result is not checked there.
        if (!file.commit())
            return std::nullopt;
        return path;
    }

    std::unique_ptr<SoundPlayerFactory> factory_;
    SoundService::Places places_;
    bool loaded_ = false;
    // Pools stored here are never empty when loaded: an effect without a player has no entry, and
    // `playNow` stays silent for it.
    std::map<SoundEffect, std::vector<std::unique_ptr<SoundPlayer>>> players_;
    std::map<SoundEffect, int> rrIndex_;
    // Players of an earlier reload still reading their file.
    std::vector<std::unique_ptr<SoundPlayer>> leaving_;
};

SoundService::Places SoundService::standardPlaces() {
    // Without a cache location from the platform, the data folder serves; an empty path would make
    // `Sounds` relative to the working directory.
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir(appDataDirectory()).filePath(QStringLiteral("Cache"));
    return {.userFolder = QDir(appDataDirectory()).filePath(QStringLiteral("Sounds")),
            .cacheFolder = QDir(cache).filePath(QStringLiteral("Sounds")),
            .woodFile = [](const QString& name) -> std::optional<QString> {
                const QString base = QStringLiteral("Sounds/wood/") + name;
                // The order is the preference: with both a WAV and an MP3 of the same name, the
                // WAV is taken.
                for (const char* ext : {"wav", "mp3", "aiff", "m4a"}) {
                    if (auto url = CoreResourceLocator::url(base, QLatin1String(ext)))
                        return url;
                }
                // The pack ships move and capture as WAV; the other effects are synthesised.
                if (name == soundEffectName(SoundEffect::move) ||
                    name == soundEffectName(SoundEffect::capture))
                    return CoreResourceLocator::required(base, QStringLiteral("wav"));
                return std::nullopt;
            }};
}

SoundService::SoundService(Settings& settings, std::unique_ptr<SoundPlayerFactory> factory, Places places,
                           QObject* parent)
    : QObject(parent), settings_(settings), userFolder_(places.userFolder) {
    if (!factory)
        factory = makeQtSoundPlayerFactory();
    // Made without a parent, since Qt refuses to move an object that has one to another thread.
    // The thread's `finished` signal deletes it instead.
    auto* queue = new SoundQueue(std::move(factory), std::move(places));
    queue->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, queue, &QObject::deleteLater);
    queue_ = queue;
    // Named before the start, because QThread hands the name to the system thread as it starts.
    thread_.setObjectName(QStringLiteral("corvane.sound"));
    thread_.start();
}

SoundService::~SoundService() {
    // Qt's sample cache would deadlock at process exit on a file still being
    // read; a read takes milliseconds, the bound only guards a stuck decoder.
    if (queue_) {
        // The blocking call returns once `close` has run, after the plays and reloads queued
        // earlier. The service must not be destroyed on the sound thread, which would then wait
        // for itself.
        QPointer<SoundQueue> queue = queue_;
        QMetaObject::invokeMethod(
            queue_, [queue] { queue->close(std::chrono::seconds(5)); }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

bool SoundService::isEnabled() const {
    return isEnabled(settings_);
}

// Sounds are on until the setting says otherwise.
bool SoundService::isEnabled(const Settings& settings) {
    return settings.boolean(QLatin1String(enabledKey), true);
}

SoundPack SoundService::currentPack() const {
    return soundPackFromString(settings_.string(packKey));
}

double SoundService::volume() const {
    return settings_.number(volumeKey, 0.7);
}

void SoundService::play(Effect effect) {
    if (!isEnabled())
        return;
    // Settings are read here, on the caller's thread, so the sound thread never
    // touches them; a player cannot take more than full volume.
    const auto level = float(std::clamp(volume(), 0.0, 1.0));
    const SoundPack pack = currentPack();
    QPointer<SoundQueue> queue = queue_;
    QMetaObject::invokeMethod(
        queue_, [queue, effect, pack, level] { queue->playNow(effect, pack, level); }, Qt::QueuedConnection);
    // Emitted from a later event on the service's thread, without waiting for the sound thread: it
    // tells that a sound was asked for, not that one was heard. Nothing is emitted while sounds
    // are disabled.
    QMetaObject::invokeMethod(
        this, [this, effect] { emit played(effect); }, Qt::QueuedConnection);
}

void SoundService::play(const MoveNode& node) {
    if (const auto effect = effectFor(node))
        play(*effect);
}

// Runs even while sounds are disabled. `reloadRequested` is emitted before this returns,
// `reloaded` later, once the sound thread has built the pools.
void SoundService::reloadAsync() {
    emit reloadRequested();
    const SoundPack pack = currentPack();
    QPointer<SoundQueue> queue = queue_;
    // The service waits for this queue before it goes, so it outlives the reply.
    QMetaObject::invokeMethod(
        queue_,
        [this, queue, pack] {
            // The report is made on the sound thread and posted back, so `reloaded` is emitted on
            // the service's own thread.
            SoundReload result = queue->reload(pack);
            QMetaObject::invokeMethod(
                this, [this, result = std::move(result)] { emit reloaded(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// One part per effect, then a second line if files were unreadable. An effect using a.wav and
// b.wav followed by one using the tone ends as "a.wav, b.wav ; … — synthétisé.", each part led by
// the effect's display name.
QString SoundReload::text() const {
    using Source = SoundReload::Source;
    QStringList parts;
    for (const Taken& effect : taken) {
        QString what;
        switch (effect.source) {
        case Source::userFiles:
            what = effect.files.join(QStringLiteral(", "));
            break;
        case Source::pack:
            // Wood can be named outright: `loadPlayers` records `pack` for that pack alone.
            what = soundPackDisplayName(SoundPack::wood);
            break;
        case Source::synthesised:
            what = QStringLiteral("synthétisé");
            break;
        case Source::none:
            what = QStringLiteral("aucun son");
            break;
        }
        parts << soundEffectDisplayName(effect.effect) + QStringLiteral(" — ") + what;
    }
    QString text = QStringLiteral("Sons rechargés : ") + parts.join(QStringLiteral(" ; ")) + QLatin1Char('.');
    if (unreadable.size() == 1)
        text += QStringLiteral("\nFichier illisible, ignoré : ") + unreadable.front();
    else if (unreadable.size() > 1)
        text += QStringLiteral("\nFichiers illisibles, ignorés : ") + unreadable.join(QStringLiteral(", "));
    return text;
}

// A node without a move or a parent, such as the start of a game, has no sound. Otherwise the
// parent's position is the board before the move.
std::optional<SoundService::Effect> SoundService::effectFor(const MoveNode& node) {
    const auto& move = node.move();
    const MoveNode::Ptr parent = node.parent();
    if (!move || !parent)
        return std::nullopt;
    return effectFor(parent->position(), *move);
}

SoundService::Effect SoundService::effectFor(const chess::Position& before, chess::Move move) {
    const chess::Position after = before.after(move);
    // The order ranks the sounds: mate is tested before check because it is a check too, and both
    // come before capture, so a capture that gives check sounds as a check.
    if (chess::isCheckmate(after))
        return Effect::checkmate;
    if (after.isCheck())
        return Effect::check;
    // Read from `before`, since in `after` the captured piece is gone and the mover has left its
    // square.
    const auto mover = before.pieceAt(move.from);
    const auto target = before.pieceAt(move.to);
    // Castling is the king's move onto its own rook in some notations: not a capture.
    if (target && mover && target->color != mover->color)
        return Effect::capture;
    // A pawn changes file only by capturing, so an empty target means en passant: e5 to d6 with d6
    // empty is a capture, e7 to e8 is not.
    const bool enPassant = mover && mover->kind == chess::PieceKind::pawn && !target &&
                           chess::fileOf(move.from) != chess::fileOf(move.to);
    return enPassant ? Effect::capture : Effect::move;
}

QString SoundService::name(Effect effect) {
    return soundEffectName(effect);
}

} // namespace corvane
