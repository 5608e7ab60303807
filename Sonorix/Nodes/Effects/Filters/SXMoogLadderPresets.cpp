// The ladder filter's named presets and the printer that writes the values in place as a new one.

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"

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
    SXLog({SXPresetLine("cutoffFrequency", cutoffFrequency())});
    SXLog({SXPresetLine("resonance", resonance())});
    SXLog({SXPresetLine("ramp duration", rampDuration())});
    SXLog({"}\n"});
}
