// The ladder filter's named presets and the printer that writes the values in place as a new one.

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"

#include <cstdio>
#include <string>

namespace {

std::string threeDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", value);
    return text;
}

} // namespace

void SXMoogLadder::presetFogMoogLadder()
{
    setCutoffFrequency(515.578);
    setResonance(0.206);
}

void SXMoogLadder::presetDullNoiseMoogLadder()
{
    setCutoffFrequency(3088.157);
    setResonance(0.075);
}

void SXMoogLadder::printCurrentValuesAsPreset() const
{
    SXLog({"public func presetSomeNewMoogLadderFilter() {"});
    SXLog({"    cutoffFrequency = " + threeDecimals(cutoffFrequency())});
    SXLog({"    resonance = " + threeDecimals(resonance())});
    SXLog({"    ramp duration = " + threeDecimals(rampDuration())});
    SXLog({"}\n"});
}
