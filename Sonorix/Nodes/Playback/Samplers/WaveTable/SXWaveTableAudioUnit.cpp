/*
 * Builds the parameter tree after setting up the kernel and output bus, and publishes all six
 * parameters in one call. The rate and volume ranges equal the limits the kernel clamps to, so
 * they should change together; the points' 0 … 1 ranges do not bound the frame numbers sent
 * through the properties.
 */
#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTableAudioUnit.hpp"

void SXWaveTableAudioUnit::createParameters()
{
    setUpKernelAndOutputBus();
    constexpr auto generic = AudioUnitParameterUnit::Generic;
    auto parameter = [](const char *identifier, const char *name, AUParameterAddress address, AUValue minimum,
                        AUValue maximum, AUValue value) {
        // The helper takes no initial value, so it is set before the parameter is published.
        auto p = parameterWithIdentifier(identifier, name, address, minimum, maximum, generic);
        p->setValue(value);
        return p;
    };
    publishParameters({
        parameter("startPoint", "startPoint", 0, 0, 1, 0),
        parameter("endPoint", "endPoint", 1, 0, 1, 1),
        parameter("loopStartPoint", "loopStartPoint", 2, 0, 1, 0),
        parameter("loopEndPoint", "loopEndPoint", 3, 0, 1, 1),
        parameter("rate", "rate. A value of 1 is normal, 2 is double speed, 0.5 is halfspeed, etc.", 4, -10,
                  10, 1),
        parameter("volume", "volume", 5, 0, 10, 1),
    });
}
