#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sounds of the asset bundle, made from partials and filtered noise. Every sound is mono
// and deterministic: the same note gives the same samples on every machine.
namespace AssetSynthesis {

constexpr double sampleRate = 44100.0;

/// One recording, its channels interleaved. A looping sound repeats frames [loopStart, loopEnd)
/// while it sustains and frame loopEnd equals frame loopStart, so the seam is continuous; the
/// frames after loopEnd fade the sustained sound out for a release.
struct Sound {
    std::vector<float> frames;
    int channels = 1;
    double sampleRate = AssetSynthesis::sampleRate;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    bool loops() const { return loopEnd > loopStart; }
};

enum class Strike { soft, hard };

double noteFrequency(int note);

/// A struck string: stiff-string partials, each decaying at its own rate (faster for higher
/// partials and higher notes), a felt-hammer thump at the onset; soft strikes are darker.
Sound pianoTone(int rootNote, Strike strike);

/// Three slightly detuned band-limited saws under a slow swell, with a gentle high roll-off.
Sound padTone(int rootNote);

/// A mechanical noise of the keyboard action, as the noise layer plays it.
struct ActionNoise {
    std::string name;
    Sound sound;
};
/// Key, hammer and damper noises, each exactly one noise-layer loop long plus its seam frame.
std::vector<ActionNoise> actionNoises(std::int64_t loopLength);

} // namespace AssetSynthesis
