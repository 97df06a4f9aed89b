#pragma once

#include "app/sound/SoundSynthesis.h"
#include "core/model/MoveNode.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class Settings;

// One prepared sound. Lives and is used on the sound thread only.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // From the start, at `volume` (0…1), even when it is still sounding.
    virtual void play(float volume) = 0;
    // True while its file is still being read off this thread. Qt's sample
    // cache deadlocks at process exit on a read still in flight, so such a
    // player is kept until its read ends.
    virtual bool loading() const { return false; }
    // `changed` runs later on this thread, while `context` lives, each time
    // loading() may have changed.
    virtual void onLoadingChanged(QObject* /*context*/, std::function<void()> /*changed*/) {}
};

class SoundPlayerFactory {
  public:
    virtual ~SoundPlayerFactory() = default;
    // Null when the file cannot be opened or decoded. Called on the sound thread.
    virtual std::unique_ptr<SoundPlayer> open(const QString& path) = 0;
};

// WAV through QSoundEffect, mp3 and aiff through QMediaPlayer.
std::unique_ptr<SoundPlayerFactory> makeQtSoundPlayerFactory();

class SoundQueue;

// What a reload took for each effect, and the user's files it could not read
// (skipped: an effect whose files all fail stays silent).
struct SoundReload {
    enum class Source { userFiles, pack, synthesised, none };
    struct Taken {
        SoundEffect effect = SoundEffect::move;
        Source source = Source::none;
        QStringList files; // the names of the user's files taken
        bool operator==(const Taken&) const = default;
    };
    std::vector<Taken> taken;
    QStringList unreadable; // file names, in the order the effects are loaded

    // "Sons rechargés : coup — move.wav ; capture — Bois (CC0) ; …", then a
    // line naming the files that could not be read.
    QString text() const;
};

// The move sounds: the user's files, else the wood pack (move and capture),
// else a synthesised tone. Players live on the thread "corvane.sound", so a
// play never waits for disk or audio on the caller's thread.
class SoundService : public QObject {
    Q_OBJECT
  public:
    using Effect = SoundEffect;

    struct Places {
        QString userFolder;  // the user's own files
        QString cacheFolder; // where synthesised WAVs are written to be played
        // The pack's file for an effect name, none when the pack lacks it.
        std::function<std::optional<QString>(const QString& effectName)> woodFile;
    };
    // "Sounds" in the data folder, the cache folder and the application's resources.
    static Places standardPlaces();

    explicit SoundService(Settings& settings, std::unique_ptr<SoundPlayerFactory> factory = {},
                          Places places = standardPlaces(), QObject* parent = nullptr);
    ~SoundService() override;

    // The sound switch, read on every play; true when never set.
    static constexpr const char* enabledKey = "tessalt.sound.enabled";
    bool isEnabled() const;
    static bool isEnabled(const Settings& settings);
    // "tessalt.sound.pack": "synth", anything else the wood pack.
    SoundPack currentPack() const;
    // "tessalt.sound.volume" as stored, 0.7 when never set.
    double volume() const;

    // Where the user's own files are looked for.
    const QString& userFolder() const { return userFolder_; }

    // Returns at once; nothing is queued while sounds are off.
    void play(Effect effect);
    void play(const MoveNode& node);
    // Rebuilds every pool from the current files and pack; the rotations restart.
    void reloadAsync();

    // The sound of the move that leads to the node; none for the root.
    static std::optional<Effect> effectFor(const MoveNode& node);
    // The sound of a legal move played from `before`.
    static Effect effectFor(const chess::Position& before, chess::Move move);
    static QString name(Effect effect);

  signals:
    // A play was queued; the sound itself follows on the sound thread.
    void played(SoundService::Effect effect);
    // A reload was queued.
    void reloadRequested();
    // A reload asked for with reloadAsync() is done.
    void reloaded(const corvane::SoundReload& result);

  private:
    Settings& settings_;
    QString userFolder_;
    QThread thread_;
    QPointer<SoundQueue> queue_;
};

} // namespace corvane
