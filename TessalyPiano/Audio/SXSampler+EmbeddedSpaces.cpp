#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include "Sonorix/Engines/SXCoreSampler.hpp"
#include "Sonorix/Engines/SampleBuffer.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"

#include <algorithm>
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

void loadRegion(SXSampler &sampler, const std::filesystem::path &folder,
                const EmbeddedSpacesSfzRegion &region)
{
    const SXSampleDescriptor descriptor = descriptorOf(region);
    const std::string &name = region.sample;
    const std::filesystem::path sampleFile = folder / name;
    if (endsWith(name, ".wv")) {
        const std::string path = sampleFile.string();
        sampler.loadCompressedSampleFile({descriptor, path.c_str()});
    } else if (endsWith(name, ".aif") || endsWith(name, ".wav")) {
        const std::filesystem::path compressed = folder / (name.substr(0, name.size() - 4) + ".wv");
        if (std::filesystem::exists(compressed)) {
            const std::string path = compressed.string();
            sampler.loadCompressedSampleFile({descriptor, path.c_str()});
        } else {
            SXAudioFile file(forReading, sampleFile); // throws when it cannot be opened
            sampler.loadSXAudioFile(descriptor, file);
        }
    }
}

// Marks the regions the notes sound after a whole load: the same ranges by number and the
// sampler's own velocity lookup, over each played key's regions in map order.
std::vector<bool> regionsSounded(const std::vector<EmbeddedSpacesSfzRegion> &regions, const PlayedNotes &notes)
{
    std::vector<SonorixCore::SampleBuffer> layers(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        layers[i].minimumVelocity = regions[i].lowestVelocity;
        layers[i].maximumVelocity = regions[i].highestVelocity;
    }
    std::vector<bool> sounded(regions.size(), false);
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
                    sounded[std::size_t(found - layers.data())] = true;
                }
            }
        }
        // A velocity that finds nothing must still find nothing: with fewer regions left, a
        // lone one would answer every velocity.
        if (missed) {
            for (const SonorixCore::SampleBuffer *layer : list) {
                sounded[std::size_t(layer - layers.data())] = true;
            }
        }
    }
    return sounded;
}

} // namespace

void loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler, const std::string &folderPath,
                                            const std::string &sfzFileName, const PlayedNotes *only)
{
    sampler.unloadAllSamples();
    try {
        // An empty folder is what a missing asset bundle gives: never read relative to the
        // working directory.
        if (folderPath.empty()) {
            throw std::runtime_error("No sample folder for " + sfzFileName + ".");
        }
        const std::filesystem::path folder(folderPath);
        const auto regions = parseEmbeddedSpacesSfz(readASCII(folder / sfzFileName));
        const auto sounded = only ? regionsSounded(regions, *only) : std::vector<bool>(regions.size(), true);
        for (std::size_t i = 0; i < regions.size(); ++i) {
            if (sounded[i]) {
                loadRegion(sampler, folder, regions[i]);
            }
        }
    } catch (const std::exception &error) {
        SXLog({std::string(error.what())});
    }
    sampler.buildKeyMap();
}
