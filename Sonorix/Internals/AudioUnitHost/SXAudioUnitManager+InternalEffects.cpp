// The framework's own effects by class name, each made with the values a host gets.

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Effects/Delay/SXDelay.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXClipper.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDistortion.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXRingModulator.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortion.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressor.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303Filter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXStringResonator.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorus.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXFlanger.hpp"
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelope.hpp"
#include "Sonorix/Nodes/Effects/SXAutoWah.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXChowningReverb.hpp"
#include "Sonorix/Nodes/Effects/SXCombFilterReverb.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverb.hpp"
#include "Sonorix/Nodes/Effects/SXPhaser.hpp"
#include "Sonorix/Nodes/Effects/SXPitchShifter.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelay.hpp"
#include "Sonorix/Nodes/Effects/TimePitch/SXTimePitch.hpp"
#include "Sonorix/Nodes/Effects/TimePitch/SXVariSpeed.hpp"
#include "Sonorix/Nodes/Effects/SXVariableDelay.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverb.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using Factory = std::function<std::shared_ptr<SXNode>()>;

// Maps a class name to a function that makes a node of that class. The map is local to this
// function, so it is built on the first call, and C++ guarantees that this happens once even if
// several threads arrive together. The reference stays valid until the program ends, so
// createInternalEffect can hold an iterator into the map without copying it.
const std::map<std::string, Factory> &internalEffectTable()
{
    // The rows hold functions, not nodes: filling the map makes no effect, and asking twice for
    // "SXDelay" runs SXDelay::make twice. A key must match the name that createInternalEffect
    // looks up, letter for letter. Of two rows with the same key only one would be kept, without
    // any error.
    static const std::map<std::string, Factory> table{
        {"SXDecimator", [] { return SXDecimator::make(nullptr, 0.5, 0, 1); }},
        {"SXDistortion",
         [] {
             // The arguments are matched by position alone, and all but the first are plain
             // numbers, so two swapped values still compile and only the sound tells. Compare the
             // order with SXDistortion::make whenever its parameters change.
             return SXDistortion::make(nullptr, 0.1, 1, 0.5, 0.5, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 100, 100, 0.5,
                                       0, -6, 0.5);
         }},
        {"SXCompressor", [] { return SXCompressor::make(nullptr, -20, 5, 0.001, 0.05, 0); }},
        {"SXBitCrusher", [] { return SXBitCrusher::make(nullptr, 8, 10000); }},
        {"SXRingModulator", [] { return SXRingModulator::make(nullptr, 100, 100, 0.5, 1); }},
        {"SXTremolo",
         [] {
             // The wave table is built inside the function, so each tremolo gets an SXTable of its
             // own, and the work of building it waits until a tremolo is asked for.
             return SXTremolo::make(nullptr, 10, 1,
                                    std::make_shared<SXTable>(SXTableType::positiveSine, 0.0f, 4096));
         }},
        {"SXDCBlock", [] { return SXDCBlock::make(nullptr); }},
        {"SXToneComplementFilter", [] { return SXToneComplementFilter::make(nullptr, 1000); }},
        {"SXToneFilter", [] { return SXToneFilter::make(nullptr, 1000); }},
        {"SXTarkelGuitarProcessor",
         [] { return SXTarkelGuitarProcessor::make(nullptr, 5, 0.7, 0, 0, 0, 1); }},
        {"SXCostelloReverb", [] { return SXCostelloReverb::make(nullptr, 0.6, 4000); }},
        {"SXChorus", [] { return SXChorus::make(); }},
        {"SXFlanger", [] { return SXFlanger::make(); }},
        {"SXStereoDelay", [] { return SXStereoDelay::make(); }},
        {"SXDelay", [] { return SXDelay::make(nullptr, 1.0, 0.5, 15000, 0.5); }},
        {"SXTimePitch", [] { return SXTimePitch::make(nullptr, 1.0, 0.0, 8.0); }},
        {"SXVariSpeed", [] { return SXVariSpeed::make(nullptr, 1.0); }},
        {"SXBandPassButterworthFilter", [] { return SXBandPassButterworthFilter::make(nullptr, 2000, 100); }},
        {"SXBandRejectButterworthFilter",
         [] { return SXBandRejectButterworthFilter::make(nullptr, 3000, 2000); }},
        {"SXEqualizerFilter", [] { return SXEqualizerFilter::make(nullptr, 1000, 100, 10); }},
        {"SXFormantFilter", [] { return SXFormantFilter::make(nullptr, 1000, 0.007, 0.04); }},
        {"SXHighPassButterworthFilter", [] { return SXHighPassButterworthFilter::make(nullptr, 500); }},
        {"SXHighPassFilter", [] { return SXHighPassFilter::make(nullptr, 6900, 0); }},
        {"SXHighShelfFilter", [] { return SXHighShelfFilter::make(nullptr, 10000, 0); }},
        {"SXHighShelfParametricEqualizerFilter",
         [] { return SXHighShelfParametricEqualizerFilter::make(nullptr, 1000, 1, 0.707); }},
        {"SXKorgLowPassFilter", [] { return SXKorgLowPassFilter::make(nullptr, 1000, 1, 0); }},
        {"SXLowPassButterworthFilter", [] { return SXLowPassButterworthFilter::make(nullptr, 1000); }},
        {"SXLowPassFilter", [] { return SXLowPassFilter::make(nullptr, 6900, 0); }},
        {"SXLowShelfFilter", [] { return SXLowShelfFilter::make(nullptr, 80, 0); }},
        {"SXLowShelfParametricEqualizerFilter",
         [] { return SXLowShelfParametricEqualizerFilter::make(nullptr, 1000, 1, 0.707); }},
        {"SXModalResonanceFilter", [] { return SXModalResonanceFilter::make(nullptr, 500, 50); }},
        {"SXMoogLadder", [] { return SXMoogLadder::make(nullptr, 1000, 0.5); }},
        {"SXPeakingParametricEqualizerFilter",
         [] { return SXPeakingParametricEqualizerFilter::make(nullptr, 1000, 1, 0.707); }},
        {"SXResonantFilter", [] { return SXResonantFilter::make(nullptr, 4000, 1000); }},
        {"SXRolandTB303Filter", [] { return SXRolandTB303Filter::make(nullptr, 500, 0.5, 2, 0.5); }},
        {"SXStringResonator", [] { return SXStringResonator::make(nullptr, 100, 0.95); }},
        {"SXThreePoleLowpassFilter", [] { return SXThreePoleLowpassFilter::make(nullptr, 0.5, 1500, 0.5); }},
        {"SXBooster", [] { return SXBooster::make(nullptr, 1); }},
        {"SXPanner", [] { return SXPanner::make(nullptr, 0); }},
        {"SXPitchShifter", [] { return SXPitchShifter::make(nullptr, 0, 1024, 512); }},
        {"SXFerocelCompressor", [] { return SXFerocelCompressor::make(nullptr, 1, 0, 0.1, 0.1, 0.1, true); }},
        {"SXDynamicRangeCompressor", [] { return SXDynamicRangeCompressor::make(nullptr, 1, 0, 0.1, 0.1); }},
        {"SXTanhDistortion", [] { return SXTanhDistortion::make(nullptr, 2, 0.5, 0, 0); }},
        {"SXClipper", [] { return SXClipper::make(nullptr, 1); }},
        {"SXAutoWah", [] { return SXAutoWah::make(nullptr, 0, 1, 0.1); }},
        {"SXPhaser", [] { return SXPhaser::make(nullptr, 100, 800, 1000, 1.5, 1, 1, 0, 0, 30); }},
        {"SXVariableDelay", [] { return SXVariableDelay::make(nullptr, 0, 0, 5); }},
        {"SXChowningReverb", [] { return SXChowningReverb::make(nullptr); }},
        {"SXCombFilterReverb", [] { return SXCombFilterReverb::make(nullptr, 1, 0.1); }},
        {"SXFlatFrequencyResponseReverb",
         [] { return SXFlatFrequencyResponseReverb::make(nullptr, 0.5, 0.1); }},
        {"SXZitaReverb", [] { return SXZitaReverb::make(nullptr, 60, 200, 3, 2, 6000, 315, 0, 1500, 0, 1); }},
        {"SXAmplitudeEnvelope", [] { return SXAmplitudeEnvelope::make(nullptr, 0.1, 0.1, 1, 0.1); }},
        {"SXFader", [] { return SXFader::make(nullptr, 1, 1, 0, 0); }},
    };
    return table;
}

// Edits text in place, replacing each occurrence of from, left to right; text without a match
// stays as it is. from must not be empty: an empty string is found at every position, so the loop
// would not end.
void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The next search starts behind the text just written, so a replacement is not searched again.
    // With "Local SXDelay" the match is at 0, the text becomes "SXDelay", and the search goes on
    // from 2 and finds nothing. Searching from the old position again would loop for ever if to
    // contained from.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

// Makes one of the framework's own effects and returns its unit, or null if there is none. The
// name comes by value because it is rewritten below. The work is done by the time this returns,
// unlike loading a component, so createEffect and insertAudioUnit use the result on the spot.
// Putting the unit into the chain is left to insertAudioUnit.
std::shared_ptr<AVAudioUnit> SXAudioUnitManager::createInternalEffect(std::string name)
{
    // Brings both spellings to the table's key: "Local SXDelay" and "SXDelay" both end up as
    // "SXDelay". The lookup after it is exact and case-sensitive.
    replaceAll(name, "Local SX", "SX");
    const auto &table = internalEffectTable();
    const auto row = table.find(name);
    // An unknown name is not logged here. The callers take null to mean that no such effect exists
    // and write the message themselves; createEffect also passes the null on to its handler.
    if (row == table.end()) {
        return nullptr;
    }
    const auto node = row->second();
    // A factory that gave no node ends like an unknown name, so the steps below can rely on having
    // one.
    if (!node) {
        return nullptr;
    }
    // Nodes that are not SXToggleable give a null cast and skip this step. For the others start
    // comes before the unit is handed out, because callers receive only the AVAudioUnit and no
    // longer see the node.
    if (auto toggleable = std::dynamic_pointer_cast<SXToggleable>(node)) {
        toggleable->start();
    }
    // Passed on unchecked: both callers test the result, so a node without a unit is reported in
    // the same way as a name that was not found.
    return node->avAudioUnit();
}

// Gives the names of the internal effects in sorted order, for display or choice. The list is
// separate from the factory table: creating an effect goes by the table alone, and this list is
// not consulted. A new effect therefore needs a row there and its name here.
const std::vector<std::string> &SXAudioUnitManager::internalAudioUnits()
{
    // The lambda is called on the spot, so the list can be filled and sorted while it is still an
    // ordinary local and is const from then on. It is built once, on the first call; the manager's
    // constructor makes such a call, so the list exists at the latest when the first manager does.
    static const std::vector<std::string> names = [] {
        // The order typed here does not matter, since the list is sorted below. The spelling does,
        // as a name works with createInternalEffect only if it equals a key of the table.
        std::vector<std::string> list{"SXAmplitudeEnvelope",
                                      "SXAutoWah",
                                      "SXBandPassButterworthFilter",
                                      "SXBandRejectButterworthFilter",
                                      "SXBitCrusher",
                                      "SXBooster",
                                      "SXChorus",
                                      "SXChowningReverb",
                                      "SXClipper",
                                      "SXCombFilterReverb",
                                      "SXCostelloReverb",
                                      "SXDCBlock",
                                      "SXDecimator",
                                      "SXDelay",
                                      "SXDistortion",
                                      "SXDynamicRangeCompressor",
                                      "SXEqualizerFilter",
                                      "SXFader",
                                      "SXFerocelCompressor",
                                      "SXFlanger",
                                      "SXFlatFrequencyResponseReverb",
                                      "SXFormantFilter",
                                      "SXHighPassButterworthFilter",
                                      "SXHighPassFilter",
                                      "SXHighShelfFilter",
                                      "SXHighShelfParametricEqualizerFilter",
                                      "SXKorgLowPassFilter",
                                      "SXLowPassButterworthFilter",
                                      "SXLowPassFilter",
                                      "SXLowShelfFilter",
                                      "SXLowShelfParametricEqualizerFilter",
                                      "SXModalResonanceFilter",
                                      "SXMoogLadder",
                                      "SXPanner",
                                      "SXPeakLimiter",
                                      "SXPeakingParametricEqualizerFilter",
                                      "SXPhaser",
                                      "SXPitchShifter",
                                      "SXResonantFilter",
                                      "SXRingModulator",
                                      "SXRolandTB303Filter",
                                      "SXStereoDelay",
                                      "SXStringResonator",
                                      "SXTanhDistortion",
                                      "SXTarkelGuitarProcessor",
                                      "SXThreePoleLowpassFilter",
                                      "SXTimePitch",
                                      "SXToneComplementFilter",
                                      "SXToneFilter",
                                      "SXTremolo",
                                      "SXVariSpeed",
                                      "SXVariableDelay",
                                      "SXZitaReverb"};
        // Compares by character code, so capitals come before small letters: "SXDCBlock" goes
        // before "SXDecimator" because 'C' is less than 'e', and "SXVariSpeed" before
        // "SXVariableDelay". A reader expecting dictionary order, or a binary search with another
        // comparison, would go wrong.
        std::sort(list.begin(), list.end());
        return list;
    }();
    // Every caller gets the same vector, which lives until the program ends, so the reference may
    // be kept.
    return names;
}
