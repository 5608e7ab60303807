#pragma once

// Placed after the part of the graph to be rendered: passes its input through while the
// engine runs and, on request, renders seconds of that input faster than real time, on the
// caller's thread, into a file or a PCM buffer. The engine must have rendered the node once
// first, so that its unit holds the pull block it renders with.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Offline/SXOfflineRenderAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <concepts>
#include <memory>
#include <optional>

class SXOfflineRenderNode : public SXNode,
                            public SXInput,
                            public SXComponent<SXOfflineRenderNode, SXOfflineRenderAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("mnrn");
    /// The code of the error the render calls throw when the node has no unit.
    static constexpr int64_t noUnitErrorCode = 2;

    /// Fed by the input (when given). A subclass (for tests) goes through the same steps.
    template <std::derived_from<SXOfflineRenderNode> Node = SXOfflineRenderNode>
    static std::shared_ptr<Node> make(const std::shared_ptr<SXNode> &input = nullptr)
    {
        std::shared_ptr<Node> node(new Node());
        node->construct(input);
        return node;
    }

    std::shared_ptr<SXOfflineRenderAudioUnit> internalAU;

    /// Whether the live render passes the input (else silence); false without a unit.
    bool internalRenderEnabled() const;
    void setInternalRenderEnabled(bool enabled);
    /// Renders the seconds into the file; without settings an "mp4" or "m4a" file is AAC, any
    /// other the framework's format. Throws NSError: the unit's, or the domain
    /// "SXOfflineRenderAudioUnit" with `noUnitErrorCode` when there is no unit.
    void renderToURL(const AVAudioFile::URL &url, double duration,
                     const std::optional<AVAudioSettings> &settings = std::nullopt);
    /// The seconds in the default format; throws as renderToURL.
    std::shared_ptr<AVAudioPCMBuffer> renderToBuffer(double duration);

  protected:
    SXOfflineRenderNode() = default;
    virtual void registerAudioUnit();

  private:
    void construct(const std::shared_ptr<SXNode> &input);
    SXOfflineRenderAudioUnit &unit() const;
};
