/*
 * Sets up the kernel and its output bus, then publishes five parameters that all start from a
 * minimum of 0.
 */
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamerAudioUnit.hpp"

void SXDiskStreamerAudioUnit::createParameters()
{
    setUpKernelAndOutputBus();
    auto parameter = [](const char *identifier, AUParameterAddress address, AUValue maximum, AUValue value) {
        auto p = parameterWithIdentifier(identifier, identifier, address, 0, maximum,
                                         AudioUnitParameterUnit::Generic);
        p->setValue(value);
        return p;
    };
    // After the name come address, maximum and initial value; address 4 must equal the kernel's
    // volumeAddress.
    publishParameters({
        parameter("startPoint", 0, 1, 0),
        parameter("endPoint", 1, 1, 1),
        parameter("loopStartPoint", 2, 1, 0),
        parameter("loopEndPoint", 3, 1, 1),
        parameter("volume", 4, 10, 1),
    });
}
