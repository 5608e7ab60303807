// Tables drawn from the first channel of an audio file, and tables stored as one-channel files.

#include "Sonorix/Internals/SXTable.hpp"

#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>

SXTable::SXTable(SXAudioFile &file) : SXTable(SXTableType::sine, 0.0f, samplesCount(file))
{
    copyFirstChannel(file);
}

bool SXTable::copyFirstChannel(SXAudioFile &file)
{
    const auto &channels = file.floatChannelData();
    if (!channels) {
        return false;
    }
    // A failed read leaves fewer samples than frames: the rest keeps the sine.
    if (!channels->empty()) {
        const auto &first = channels->front();
        std::copy_n(first.begin(), std::min(first.size(), content_.size()), content_.begin());
    }
    return true;
}

std::shared_ptr<SXTable> SXTable::fromAudioFile(const std::string &path)
{
    std::shared_ptr<SXAudioFile> file;
    try {
        file = std::make_shared<SXAudioFile>(forReading, path);
    } catch (const NSError &error) {
        SXLog({error.localizedDescription()});
        return nullptr;
    }
    auto table = std::make_shared<SXTable>(SXTableType::sine, 0.0f, samplesCount(*file));
    if (!table->copyFirstChannel(*file)) {
        return nullptr;
    }
    return table;
}

void SXTable::writeToAudioFile(const std::string &name) const
{
    try {
        SXAudioFile::createFileFromFloats({content_}, SXAudioFile::BaseDirectory::temp, name);
    } catch (const NSError &) {
        SXLog({"cannot write to " + name});
        throw;
    }
}
