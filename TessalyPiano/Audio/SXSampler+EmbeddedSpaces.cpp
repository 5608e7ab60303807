#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

bool reachesAny(const EmbeddedSpacesSfzRegion &region, const std::bitset<128> &keys)
{
    for (int32_t key = std::max(region.lowestNote, 0); key <= std::min(region.highestNote, 127); ++key) {
        if (keys.test(std::size_t(key))) {
            return true;
        }
    }
    return false;
}

} // namespace

void loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler, const std::string &folderPath,
                                            const std::string &sfzFileName, const std::bitset<128> *onlyKeys)
{
    sampler.unloadAllSamples();
    try {
        // An empty folder is what a missing asset bundle gives: never read relative to the
        // working directory.
        if (folderPath.empty()) {
            throw std::runtime_error("No sample folder for " + sfzFileName + ".");
        }
        const std::filesystem::path folder(folderPath);
        for (const EmbeddedSpacesSfzRegion &region :
             parseEmbeddedSpacesSfz(readASCII(folder / sfzFileName))) {
            if (!onlyKeys || reachesAny(region, *onlyKeys)) {
                loadRegion(sampler, folder, region);
            }
        }
    } catch (const std::exception &error) {
        SXLog({std::string(error.what())});
    }
    sampler.buildKeyMap();
}
