#include "TessalyPiano/AudioUnit/TessalyPianoParameter.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"

TessalyPianoParameter::TessalyPianoParameter(BaseParameter baseParameter)
    : baseParameter(baseParameter),
      param(parameterWithIdentifier("", "", 0, 0, 1, AudioUnitParameterUnit::Generic))
{
}

std::string TessalyPianoParameter::displayName() const
{
    return ::displayName(baseParameter);
}

void TessalyPianoParameter::createParameter(float value)
{
    param =
        parameterWithIdentifier(identifier(baseParameter), displayName(), AUParameterAddress(baseParameter),
                                0, 1, AudioUnitParameterUnit::Generic, SXDefaultParameterOptions);
    param->setValue(value);
}

float TessalyPianoParameter::defaultValue() const
{
    return defaultOverride.value_or(::defaultValue(baseParameter));
}
