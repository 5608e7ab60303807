// The framework's own effects by class name, each made with the values a host gets.

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDistortion.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXRingModulator.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using Factory = std::function<std::shared_ptr<SXNode>()>;

const std::map<std::string, Factory> &internalEffectTable()
{
    static const std::map<std::string, Factory> table{
        {"SXDecimator", [] { return SXDecimator::make(nullptr, 0.5, 0, 1); }},
        {"SXDistortion",
         [] {
             return SXDistortion::make(nullptr, 0.1, 1, 0.5, 0.5, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 100, 100, 0.5, 0, -6,
                                       0.5);
         }},
        {"SXCompressor", [] { return SXCompressor::make(nullptr, -20, 5, 0.001, 0.05, 0); }},
        {"SXBitCrusher", [] { return SXBitCrusher::make(nullptr, 8, 10000); }},
        {"SXRingModulator", [] { return SXRingModulator::make(nullptr, 100, 100, 0.5, 1); }},
        {"SXTremolo",
         [] { return SXTremolo::make(nullptr, 10, 1, std::make_shared<SXTable>(SXTableType::positiveSine, 0.0f, 4096)); }},
        {"SXDCBlock", [] { return SXDCBlock::make(nullptr); }},
        {"SXToneComplementFilter", [] { return SXToneComplementFilter::make(nullptr, 1000); }},
        {"SXToneFilter", [] { return SXToneFilter::make(nullptr, 1000); }},
        {"SXTarkelGuitarProcessor", [] { return SXTarkelGuitarProcessor::make(nullptr, 5, 0.7, 0, 0, 0, 1); }},
        {"SXCostelloReverb", [] { return SXCostelloReverb::make(nullptr, 0.6, 4000); }},
        {"SXBooster", [] { return SXBooster::make(nullptr, 1); }},
        {"SXPanner", [] { return SXPanner::make(nullptr, 0); }},
        {"SXFader", [] { return SXFader::make(nullptr, 1, 1, 0, 0); }},
    };
    return table;
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::shared_ptr<AVAudioUnit> SXAudioUnitManager::createInternalEffect(std::string name)
{
    replaceAll(name, "Local SX", "SX");
    const auto &table = internalEffectTable();
    const auto row = table.find(name);
    if (row == table.end()) {
        return nullptr;
    }
    const auto node = row->second();
    if (!node) {
        return nullptr;
    }
    if (auto toggleable = std::dynamic_pointer_cast<SXToggleable>(node)) {
        toggleable->start();
    }
    return node->avAudioUnit();
}

const std::vector<std::string> &SXAudioUnitManager::internalAudioUnits()
{
    static const std::vector<std::string> names = [] {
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
        std::sort(list.begin(), list.end());
        return list;
    }();
    return names;
}
