/*
 * Builds the built-in tones of the move sounds and finds the user's own sound files.
 * synthesizeSound() takes an effect's voice, a sum of sines plus noise, each with its own
 * exponential decay, and turns it into 16-bit samples, which makeWav() can wrap into a WAV file
 * held in memory. The noise seed comes from the effect's name, so the result depends on the effect
 * alone. The functions share no state and need no order of calls.
 */
#include "app/sound/SoundSynthesis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

struct Partial {
    double frequency;
    double weight;
};

// samples is a count at soundSampleRate: 2205 samples at 22050 per second last 0.1 s. The taus are
// in seconds, the time in which that part falls to 1/e of its gain.
struct Voice {
    int samples;
    std::vector<Partial> partials;
    double toneTau;
    double toneGain;
    double noiseWindow; // seconds; negative for the whole sound
    double noiseTau;
    double noiseGain;
};

Voice voiceOf(SoundEffect effect) {
    switch (effect) {
    case SoundEffect::move:
        return {2205, {{320, 1}, {640, 0.45}}, 0.025, 0.35, -1, 0.004, 0.7};
    case SoundEffect::capture:
        return {3528, {{180, 1}, {360, 0.6}, {540, 0.3}}, 0.05, 0.45, -1, 0.006, 0.85};
    case SoundEffect::check:
        return {6615, {{1760, 0.5}, {2640, 0.3}}, 0.12, 0.45, 0.02, 0.006, 0.6};
    case SoundEffect::checkmate:
        return {12127, {{140, 1}, {280, 0.6}, {420, 0.3}}, 0.22, 0.5, 0.03, 0.012, 0.9};
    }
    // Reached only by a value outside the enumeration; zero samples then make synthesizeSound()
    // return an empty sound.
    return {};
}

void putLE(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

QString soundEffectName(SoundEffect effect) {
    switch (effect) {
    case SoundEffect::move:
        return QStringLiteral("move");
    case SoundEffect::capture:
        return QStringLiteral("capture");
    case SoundEffect::check:
        return QStringLiteral("check");
    case SoundEffect::checkmate:
        return QStringLiteral("checkmate");
    }
    return {};
}

QString soundEffectDisplayName(SoundEffect effect) {
    switch (effect) {
    case SoundEffect::move:
        return QStringLiteral("coup");
    case SoundEffect::capture:
        return QStringLiteral("capture");
    case SoundEffect::check:
        return QStringLiteral("échec");
    case SoundEffect::checkmate:
        return QStringLiteral("mat");
    }
    return {};
}

SoundPack soundPackFromString(const QString& stored) {
    return stored == QLatin1String("synth") ? SoundPack::synth : SoundPack::wood;
}

QString soundPackDisplayName(SoundPack pack) {
    return pack == SoundPack::synth ? QStringLiteral("Synthétisé") : QStringLiteral("Bois (CC0)");
}

std::uint64_t soundNoiseSeed(const QString& effectName) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : effectName.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash | 1;
}

std::vector<double> soundNoiseTable(std::uint64_t seed) {
    std::vector<double> table(4096);
    // A xorshift state of zero would stay zero and give a silent table, so the low bit is set here
    // too, whatever seed the caller passes.
    std::uint64_t x = seed | 1;
    for (double& entry : table) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        // The 64-bit product wraps, is read as signed and is divided by 2^63, which spreads it
        // over -1 to 1.
        const auto mixed = static_cast<std::int64_t>(x * 0x2545F4914F6CDD1DULL);
        entry = static_cast<double>(mixed) / 9223372036854775808.0;
    }
    return table;
}

std::vector<std::int16_t> synthesizeSound(SoundEffect effect) {
    const Voice voice = voiceOf(effect);
    const std::vector<double> noise = soundNoiseTable(soundNoiseSeed(soundEffectName(effect)));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(voice.samples));
    for (int i = 0; i < voice.samples; ++i) {
        const double t = double(i) / soundSampleRate;
        double tone = 0;
        for (const Partial& p : voice.partials)
            tone += p.weight * std::sin(2 * std::numbers::pi * p.frequency * t);
        const bool inWindow = voice.noiseWindow < 0 || t < voice.noiseWindow;
        const double n = inWindow ? noise[static_cast<std::size_t>(i) % noise.size()] : 0.0;
        // Tone and noise can add up past full scale: for move the bound is 1.45 × 0.35 + 0.7 =
        // 1.2075. The sum is therefore clipped below to ±32767, since a plain cast would overflow
        // 16 bits.
        const double s = voice.toneGain * std::exp(-t / voice.toneTau) * tone +
                         voice.noiseGain * std::exp(-t / voice.noiseTau) * n;
        samples[static_cast<std::size_t>(i)] =
            s >= 1 ? std::int16_t(32767) : static_cast<std::int16_t>(std::max(s, -1.0) * 32767);
    }
    return samples;
}

QByteArray makeWav(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    // The RIFF size leaves out the first 8 bytes: 2205 samples are 4410 data bytes, so 4446 is
    // written here and the whole file is 4454 bytes.
    putLE(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, 1, 2);
    putLE(out, sampleRate, 4);
    putLE(out, sampleRate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out.append("data");
    putLE(out, dataBytes, 4);
    for (const std::int16_t sample : samples)
        putLE(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

QStringList userSoundFiles(const QString& folder, const QString& effectName) {
    static const char* const extensions[] = {"wav", "mp3", "aiff"};
    const QDir dir(folder);
    QStringList found;
    for (int number = 0; number <= 99; ++number) {
        const QString suffix =
            number == 0 ? QString() : QStringLiteral("-%1").arg(number, 2, 10, QLatin1Char('0'));
        QString hit;
        for (const char* ext : extensions) {
            const QString path = dir.filePath(effectName + suffix + QLatin1Char('.') + QLatin1String(ext));
            if (QFileInfo::exists(path)) {
                hit = path;
                break;
            }
        }
        // Only a missing numbered name ends the search. With move-01.mp3 and move-03.wav alone,
        // the missing move.wav is passed over, -01 is taken, and the gap at -02 stops the loop
        // before -03.
        if (!hit.isEmpty())
            found << hit;
        else if (number > 0)
            break;
    }
    return found;
}

int soundPoolTarget(int sourceCount) {
    return std::max(4, sourceCount);
}

} // namespace corvane
