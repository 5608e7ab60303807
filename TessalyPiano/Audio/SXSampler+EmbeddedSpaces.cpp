#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include "Sonorix/Engines/SXCoreSampler.hpp"
#include "Sonorix/Engines/SampleBuffer.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string readASCII(const std::filesystem::path &map)
{
    std::ifstream file(map, std::ios::binary);
    if (!file) {
        throw std::runtime_error("The file " + map.filename().string() + " couldn't be opened.");
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string text = contents.str();
    if (std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c > 127; })) {
        throw std::runtime_error("The file " + map.filename().string() + " isn't in the ASCII encoding.");
    }
    return text;
}

SXSampleDescriptor descriptorOf(const EmbeddedSpacesSfzRegion &region)
{
    SXSampleDescriptor descriptor;
    descriptor.noteNumber = region.rootNote;
    descriptor.noteFrequency = region.rootFrequency();
    descriptor.minimumNoteNumber = region.lowestNote;
    descriptor.maximumNoteNumber = region.highestNote;
    descriptor.minimumVelocity = region.lowestVelocity;
    descriptor.maximumVelocity = region.highestVelocity;
    descriptor.isLooping = region.isLooping();
    descriptor.loopStartPoint = region.loopStart;
    descriptor.loopEndPoint = region.loopEnd;
    descriptor.startPoint = 0;
    descriptor.endPoint = 0;
    return descriptor;
}

// A voice's time past its held and release seconds that it may still read: notes land on
// whole frames, and envelopes step in chunks of 16 frames.
constexpr double voiceSecondsMargin = 0.05;

// What a region's voices can read: nothing when no played note sounds it; otherwise seconds of
// the sample at its root pitch (unbounded: all of it).
struct RegionUse {
    bool sounded = false;
    double seconds = 0;
    void add(double read)
    {
        sounded = true;
        seconds = std::max(seconds, read);
    }
};

void loadRegion(SXSampler &sampler, const std::filesystem::path &folder,
                const EmbeddedSpacesSfzRegion &region, double secondsRead)
{
    const SXSampleDescriptor descriptor = descriptorOf(region);
    const std::string &name = region.sample;
    const std::filesystem::path sampleFile = folder / name;
    if (endsWith(name, ".wv")) {
        const std::string path = sampleFile.string();
        sampler.loadCompressedSampleFile({descriptor, path.c_str(), secondsRead});
    } else if (endsWith(name, ".aif") || endsWith(name, ".wav")) {
        const std::filesystem::path compressed = folder / (name.substr(0, name.size() - 4) + ".wv");
        if (std::filesystem::exists(compressed)) {
            const std::string path = compressed.string();
            sampler.loadCompressedSampleFile({descriptor, path.c_str(), secondsRead});
        } else {
            if (!std::filesystem::is_regular_file(sampleFile)) {
                throw std::runtime_error("The file " + name + " couldn't be opened.");
            }
            const std::string path = sampleFile.string();
            std::string failure;
            if (!sampler.loadPCMSampleFile({descriptor, path.c_str(), secondsRead}, &failure)) {
                std::string message = "The file " + name + " couldn't be read: " + failure;
                throw std::runtime_error(message.ends_with('.') ? message : message + ".");
            }
        }
    }
}

// The seconds of the region's sample that a voice of the key reads while held for
// `heldSeconds` and then released: the key's tuned pitch over the region's root, raised by all
// the reach allows.
double secondsRead(const EmbeddedSpacesSfzRegion &region, int32_t key, double heldSeconds, double keyATuning,
                   const VoiceReach &reach)
{
    const double voiceSeconds = heldSeconds + reach.releaseSeconds + voiceSecondsMargin;
    const double pitch = keyATuning * std::exp2((double(key) - 69.0 + reach.semitonesUp) / 12.0);
    const double ratio = pitch / double(region.rootFrequency());
    const double seconds = voiceSeconds * ratio * (1.0 + 1e-6); // rounding of the voice's float pitch
    return std::isfinite(seconds) && ratio > 0 ? seconds : PlayedNotes::unbounded;
}

// Marks the regions the notes sound after a whole load: the same ranges by number and the
// sampler's own velocity lookup, over each played key's regions in map order.
std::vector<RegionUse> regionsSounded(const std::vector<EmbeddedSpacesSfzRegion> &regions, const PlayedNotes &notes,
                                      double keyATuning, const VoiceReach &reach)
{
    std::vector<SonorixCore::SampleBuffer> layers(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        layers[i].minimumVelocity = regions[i].lowestVelocity;
        layers[i].maximumVelocity = regions[i].highestVelocity;
    }
    std::vector<RegionUse> sounded(regions.size());
    SonorixCore::KeyList list;
    for (int32_t key = 0; key < 128; ++key) {
        if (!notes.plays(std::size_t(key))) {
            continue;
        }
        list.clear();
        for (std::size_t i = 0; i < regions.size(); ++i) {
            if (regions[i].lowestNote <= key && key <= regions[i].highestNote) {
                list.push_back(&layers[i]);
            }
        }
        bool missed = false;
        const std::bitset<128> &velocities = notes.velocities(std::size_t(key));
        for (unsigned velocity = 0; velocity < 128; ++velocity) {
            if (velocities.test(velocity)) {
                const SonorixCore::SampleBuffer *found = SonorixCore::lookupInKeyList(list, velocity);
                if (found == nullptr) {
                    missed = true;
                } else {
                    const auto i = std::size_t(found - layers.data());
                    sounded[i].add(secondsRead(regions[i], key,
                                               notes.heldSeconds(std::size_t(key), velocity), keyATuning, reach));
                }
            }
        }
        // A velocity that finds nothing must still find nothing: with fewer regions left, a
        // lone one would answer every velocity (and be read whole).
        if (missed) {
            for (const SonorixCore::SampleBuffer *layer : list) {
                sounded[std::size_t(layer - layers.data())].add(PlayedNotes::unbounded);
            }
        }
    }
    return sounded;
}

} // namespace

std::optional<std::string> loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler,
                                                                   const std::string &folderPath,
                                                                   const std::string &sfzFileName,
                                                                   const PlayedNotes *only, const VoiceReach &reach)
{
    std::optional<std::string> failure;
    sampler.unloadAllSamples();
    try {
        // An empty folder is what a missing asset bundle gives: never read relative to the
        // working directory.
        if (folderPath.empty()) {
            throw std::runtime_error("No sample folder for " + sfzFileName + ".");
        }
        const std::filesystem::path folder(folderPath);
        const auto regions = parseEmbeddedSpacesSfz(readASCII(folder / sfzFileName));
        const auto sounded = only ? regionsSounded(regions, *only, sampler.keyATuning(), reach)
                                  : std::vector<RegionUse>(regions.size(), {true, PlayedNotes::unbounded});
        for (std::size_t i = 0; i < regions.size(); ++i) {
            if (sounded[i].sounded) {
                loadRegion(sampler, folder, regions[i], sounded[i].seconds);
            }
        }
    } catch (const std::exception &error) {
        failure = error.what();
        SXLog({*failure});
    }
    sampler.buildKeyMap();
    return failure;
}
