#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace corvane {

// Declared in the order the pools are built.
enum class SoundEffect { move, capture, check, checkmate };
inline constexpr SoundEffect allSoundEffects[] = {SoundEffect::move, SoundEffect::capture, SoundEffect::check,
                                                  SoundEffect::checkmate};

enum class SoundPack { synth, wood };

// "move", "capture"…: also the base name of the effect's files.
QString soundEffectName(SoundEffect effect);
// "coup", "capture", "échec", "mat".
QString soundEffectDisplayName(SoundEffect effect);
// "synth" gives synth; anything else, or nothing, the wood pack.
SoundPack soundPackFromString(const QString& stored);
QString soundPackDisplayName(SoundPack pack);

inline constexpr int soundSampleRate = 22050;

// FNV-1a of the name, lowest bit set: fixed, so a sound is the same every launch.
std::uint64_t soundNoiseSeed(const QString& effectName);
// 4096 values of xorshift64*, each in [-1, 1).
std::vector<double> soundNoiseTable(std::uint64_t seed);
// The effect's tone as 16-bit mono samples at soundSampleRate.
std::vector<std::int16_t> synthesizeSound(SoundEffect effect);
// A PCM WAV file: the 44-byte header, then the samples, little-endian.
QByteArray makeWav(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate);

// The user's files for one effect in `folder`: the unnumbered one, then -01,
// -02… while they run without a gap; wav before mp3 before aiff per name.
QStringList userSoundFiles(const QString& folder, const QString& effectName);
// Players per pool: a short sound can overlap itself up to four times.
int soundPoolTarget(int sourceCount);

} // namespace corvane
