/*
 * Creates the offline render unit for a node and forwards render calls to it. construct registers
 * the component, then asks for the unit, which lands in internalAU. Without a unit the render
 * calls throw, while the live-render switch reads false and ignores changes.
 */
#include "Sonorix/Nodes/Offline/SXOfflineRenderNode.hpp"

#include "Sonorix/Nodes/SXOwnUnit.hpp"

void SXOfflineRenderNode::registerAudioUnit()
{
    registerComponent();
}

void SXOfflineRenderNode::construct(const std::shared_ptr<SXNode> &input)
{
    registerAudioUnit();
    // shared_from_this needs an owning shared_ptr, so make wraps the node before it calls
    // construct; a constructor could not do this.
    instantiateOwnUnit(std::dynamic_pointer_cast<SXOfflineRenderNode>(shared_from_this()),
                       &SXOfflineRenderNode::internalAU, ComponentDescription, SXNoUnitSettings{}, input,
                       SXOwnUnitLogging{.selfGone = true, .failures = true});
}

SXOfflineRenderAudioUnit &SXOfflineRenderNode::unit() const
{
    if (!internalAU) {
        SXOfflineRenderAudioUnit::outError(SXOfflineRenderAudioUnit::errorDomain, noUnitErrorCode,
                                           "SXOfflineRenderNode has no audio unit");
    }
    return *internalAU;
}

bool SXOfflineRenderNode::internalRenderEnabled() const
{
    return internalAU && internalAU->internalRenderEnabled();
}

void SXOfflineRenderNode::setInternalRenderEnabled(bool enabled)
{
    if (internalAU) {
        internalAU->setInternalRenderEnabled(enabled);
    }
}

void SXOfflineRenderNode::renderToURL(const AVAudioFile::URL &url, double duration,
                                      const std::optional<AVAudioSettings> &settings)
{
    // The result is dropped: the file render's block always returns true, so failures arrive as
    // exceptions.
    unit().renderToFile(url, duration, settings);
}

std::shared_ptr<AVAudioPCMBuffer> SXOfflineRenderNode::renderToBuffer(double duration)
{
    return unit().renderToBuffer(duration);
}
