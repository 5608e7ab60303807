#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoder.hpp"

#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using Unit = SXPhaseLockedVocoderAudioUnit;

constexpr double Unit::*unitCopies[] = {&Unit::position, &Unit::amplitude, &Unit::pitchRatio};
constexpr const char *identifiers[] = {"position", "amplitude", "pitchRatio"};

void logStatus(const std::string &what, OSStatus status)
{
    SXLog({what + std::to_string(status)});
}

/// Closes the file however the read ends.
struct OpenFile {
    ExtAudioFileRef ref = nullptr;
    ~OpenFile()
    {
        if (ref) {
            ExtAudioFileDispose(ref);
        }
    }
};

/// The whole file as one channel of floats at `rate`, in `size` + 1 points from std::malloc
/// (the last a zero guard point); null after logging why not.
float *readMono(const AVAudioFile::URL &url, double rate, uint32_t &size)
{
    OpenFile file;
    OSStatus status = ExtAudioFileOpenURL(url, &file.ref);
    if (status != noErr) {
        logStatus("ExtAudioFileOpenURL FAILED, Error = ", status);
        return nullptr;
    }
    if (!file.ref) {
        return nullptr;
    }
    AudioStreamBasicDescription fileFormat{};
    uint32_t propertySize = sizeof(fileFormat);
    status = ExtAudioFileGetProperty(file.ref, kExtAudioFileProperty_FileDataFormat, &propertySize, &fileFormat);
    if (status != noErr) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = ", status);
        return nullptr;
    }
    if (fileFormat.mChannelsPerFrame > 2) {
        SXLog({"Unsupported Format, channel count is greater than stereo"});
        return nullptr;
    }
    AudioStreamBasicDescription client{};
    client.mSampleRate = rate;
    client.mFormatID = kAudioFormatLinearPCM;
    client.mFormatFlags = kAudioFormatFlagIsFloat;
    client.mBytesPerPacket = 4;
    client.mFramesPerPacket = 1;
    client.mBytesPerFrame = 4;
    client.mChannelsPerFrame = 1;
    client.mBitsPerChannel = 32;
    status = ExtAudioFileSetProperty(file.ref, kExtAudioFileProperty_ClientDataFormat, sizeof(client), &client);
    if (status != noErr) {
        logStatus("ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat) FAILED, Error = ", status);
        return nullptr;
    }
    int64_t fileFrames = 0;
    propertySize = sizeof(fileFrames);
    status = ExtAudioFileGetProperty(file.ref, kExtAudioFileProperty_FileLengthFrames, &propertySize, &fileFrames);
    if (status != noErr) {
        logStatus("ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = ", status);
        return nullptr;
    }
    // The length counts file frames; the read delivers frames at the engine's rate.
    const double frames = fileFormat.mSampleRate > 0
                              ? std::ceil(double(fileFrames) * rate / fileFormat.mSampleRate)
                              : double(fileFrames);
    // The table's points and its guard point, 4 bytes each, must be counted in 32 bits.
    if (frames < 0 || (frames + 1) * 4 > double(UINT32_MAX)) {
        SXLog({"SXPhaseLockedVocoder: a file of " + std::to_string(fileFrames) + " frames is too long"});
        return nullptr;
    }
    const auto capacity = uint32_t(frames);
    auto *table = static_cast<float *>(std::malloc((std::size_t(capacity) + 1) * sizeof(float)));
    if (!table) {
        SXLog({"SXPhaseLockedVocoder: no memory for the file"});
        return nullptr;
    }
    uint32_t read = 0;
    while (read < capacity) {
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = {1, (capacity - read) * 4u, table + read};
        uint32_t count = capacity - read;
        status = ExtAudioFileRead(file.ref, &count, &list);
        if (status != noErr) {
            std::free(table);
            logStatus("Error = ", status);
            return nullptr;
        }
        if (count == 0) {
            break;
        }
        read += count;
    }
    if (read == 0) {
        // The vocoder cannot play a table without points.
        std::free(table);
        SXLog({"SXPhaseLockedVocoder: the file holds no audio"});
        return nullptr;
    }
    table[read] = 0.0f;
    size = read;
    return table;
}

} // namespace

SXPhaseLockedVocoder::SXPhaseLockedVocoder(std::shared_ptr<AVAudioFile> file)
    : rampDuration_(SXSettings::rampDuration()), avAudiofile_(std::move(file))
{
}

void SXPhaseLockedVocoder::registerAudioUnit()
{
    registerComponent();
}

void SXPhaseLockedVocoder::construct(double position, double amplitude, double pitchRatio)
{
    values_ = {position, amplitude, pitchRatio};
    registerAudioUnit();
    instantiateOwnUnit(std::dynamic_pointer_cast<SXPhaseLockedVocoder>(shared_from_this()),
                       &SXPhaseLockedVocoder::internalAU, ComponentDescription, SXNoUnitSettings{}, nullptr,
                       SXOwnUnitLogging{.selfGone = false});
    const auto tree = internalAU ? internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    positionParameter = parameterForKey(*tree, identifiers[0]);
    amplitudeParameter = parameterForKey(*tree, identifiers[1]);
    pitchRatioParameter = parameterForKey(*tree, identifiers[2]);
    for (std::size_t address = 0; address < values_.size(); ++address) {
        internalAU.get()->*unitCopies[address] = values_[address];
        internalAU->setParameterWithAddress(address, float(values_[address]));
    }
}

void SXPhaseLockedVocoder::setValue(std::size_t address, double value)
{
    if (value != values_[address] && internalAU) {
        if (internalAU->isSetUp()) {
            const std::shared_ptr<AUParameter> handles[] = {positionParameter, amplitudeParameter,
                                                            pitchRatioParameter};
            if (handles[address]) {
                handles[address]->setValue(float(value));
            }
        } else {
            internalAU.get()->*unitCopies[address] = value;
            internalAU->setParameterWithAddress(address, float(value));
        }
    }
    values_[address] = value;
}

void SXPhaseLockedVocoder::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->rampDuration = seconds;
        internalAU->setParameterWithAddress(SXPhaseLockedVocoderDSP::rampDuration, float(seconds));
    }
    rampDuration_ = seconds;
}

bool SXPhaseLockedVocoder::isStarted() const
{
    return internalAU && internalAU->isPlaying();
}

void SXPhaseLockedVocoder::start()
{
    if (!avAudiofile_) {
        return;
    }
    uint32_t size = 0;
    float *table = readMono(avAudiofile_->url(), SXSettings::audioFormat().sampleRate(), size);
    if (!table) {
        return;
    }
    if (!internalAU) {
        std::free(table);
        return;
    }
    internalAU->setupAudioFileTable(table, size);
    internalAU->start();
}

void SXPhaseLockedVocoder::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}
