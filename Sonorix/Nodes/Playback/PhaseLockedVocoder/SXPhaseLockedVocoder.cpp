/*
 * Loads a sound file into a mono table and plays it through a vocoder unit with position,
 * amplitude and pitch ratio. construct creates the unit, looks up the parameter handles and pushes
 * the starting values; later changes go through setValue. Each start reads the file again and
 * gives the unit a new table before playing.
 */
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoder.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/ExtAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

using Unit = SXPhaseLockedVocoderAudioUnit;

// The index is the parameter address here, in identifiers, in values_ and in setValue's handles: 0
// position, 1 amplitude, 2 pitch ratio. Reordering one means reordering all.
constexpr double Unit::*unitCopies[] = {&Unit::position, &Unit::amplitude, &Unit::pitchRatio};
constexpr const char *identifiers[] = {"position", "amplitude", "pitchRatio"};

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
    // Without a unit or tree the handles stay null, while values_ keeps what the caller asked for.
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    positionParameter = parameterForKey(*tree, identifiers[0]);
    amplitudeParameter = parameterForKey(*tree, identifiers[1]);
    pitchRatioParameter = parameterForKey(*tree, identifiers[2]);
    for (std::size_t address = 0; address < values_.size(); ++address) {
        // Each value goes both to the unit's own copy and, narrowed to float, to the parameter
        // address.
        internalAU.get()->*unitCopies[address] = values_[address];
        internalAU->setParameterWithAddress(address, float(values_[address]));
    }
}

void SXPhaseLockedVocoder::setValue(std::size_t address, double value)
{
    const std::shared_ptr<AUParameter> handles[] = {positionParameter, amplitudeParameter, pitchRatioParameter};
    updateOwnUnitValue(values_[address], value, internalAU.get(), handles[address], [&](double early) {
        internalAU.get()->*unitCopies[address] = early;
        internalAU->setParameterWithAddress(address, float(early));
    });
}

void SXPhaseLockedVocoder::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->rampDuration = seconds;
        internalAU->setParameterWithAddress(SXPhaseLockedVocoderDSP::rampDuration, float(seconds));
    }
    // Kept even when there is no unit to receive it.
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
    // Read at the framework's sample rate. A missing file or a failed read ends start without any
    // change to the unit.
    const auto samples = readMonoFloats(avAudiofile_->url(), SXSettings::audioFormat().sampleRate());
    if (!samples) {
        return;
    }
    if (samples->empty()) {
        // The vocoder cannot play a table without points.
        SXLog({"SXPhaseLockedVocoder: the file holds no audio"});
        return;
    }
    if (!internalAU) {
        return;
    }
    // The kernel takes the points and a guard point over, from std::malloc.
    const std::size_t size = samples->size();
    auto *table = static_cast<float *>(std::malloc((size + 1) * sizeof(float)));
    if (!table) {
        SXLog({"SXPhaseLockedVocoder: no memory for the file"});
        return;
    }
    std::copy(samples->begin(), samples->end(), table);
    // The guard point, one past the audio, is silence. For 44,100 samples the table has 44,101
    // floats, with the zero at index 44,100, and the size passed on leaves it out.
    table[size] = 0.0f;
    internalAU->setupAudioFileTable(table, uint32_t(size));
    internalAU->start();
}

void SXPhaseLockedVocoder::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}
