/*
 * Builds the guitar processor node and forwards its six controls to the audio unit. make creates
 * the node, attaches the unit and input, looks up the parameter handles and then pushes the
 * starting values into the unit. Later changes go through the setters, which hand the stored
 * value, the parameter handle and a direct route to the unit to the shared update helper.
 */
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"

std::shared_ptr<SXTarkelGuitarProcessor> SXTarkelGuitarProcessor::make(const std::shared_ptr<SXNode> &input,
                                                                       double preGain, double postGain,
                                                                       double lowGain, double midGain,
                                                                       double highGain, double distortion)
{
    // Key is private to the class, so although the constructor is public for make_shared, outside
    // code has to come through make.
    auto node = std::make_shared<SXTarkelGuitarProcessor>(
        Key{}, Values{preGain, postGain, lowGain, midGain, highGain, distortion});
    instantiate(node, input);
    auto tree = node->parameterTreeOrLog();
    // Without a tree the handles stay null and internalAU is not touched; the node still holds the
    // values it was given.
    if (!tree) {
        return node;
    }
    node->preGainParameter = parameterForKey(*tree, "preGain");
    node->postGainParameter = parameterForKey(*tree, "postGain");
    node->lowGainParameter = parameterForKey(*tree, "lowGain");
    node->midGainParameter = parameterForKey(*tree, "midGain");
    node->highGainParameter = parameterForKey(*tree, "highGain");
    node->distortionParameter = parameterForKey(*tree, "distortion");
    SXTarkelGuitarProcessorAudioUnit &unit = *node->internalAU;
    // The direct setters put the values in force at once. Going through the kernel's setParameter
    // instead would leave them waiting for its next init.
    unit.setPreGain(float(preGain));
    unit.setPostGain(float(postGain));
    unit.setLowGain(float(lowGain));
    unit.setMidGain(float(midGain));
    unit.setHighGain(float(highGain));
    unit.setDistortion(float(distortion));
    return node;
}

// Value, handle and unit setter must belong to the same control here and in the five setters
// below; nothing checks that they match.
void SXTarkelGuitarProcessor::setPreGain(double value)
{
    update(values_.preGain, value, preGainParameter, [this](float v) { internalAU->setPreGain(v); });
}

void SXTarkelGuitarProcessor::setPostGain(double value)
{
    update(values_.postGain, value, postGainParameter, [this](float v) { internalAU->setPostGain(v); });
}

void SXTarkelGuitarProcessor::setLowGain(double value)
{
    update(values_.lowGain, value, lowGainParameter, [this](float v) { internalAU->setLowGain(v); });
}

void SXTarkelGuitarProcessor::setMidGain(double value)
{
    update(values_.midGain, value, midGainParameter, [this](float v) { internalAU->setMidGain(v); });
}

void SXTarkelGuitarProcessor::setHighGain(double value)
{
    update(values_.highGain, value, highGainParameter, [this](float v) { internalAU->setHighGain(v); });
}

void SXTarkelGuitarProcessor::setDistortion(double value)
{
    update(values_.distortion, value, distortionParameter, [this](float v) { internalAU->setDistortion(v); });
}
