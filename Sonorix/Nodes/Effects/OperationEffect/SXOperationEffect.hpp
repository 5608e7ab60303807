#pragma once

// An effect whose sound a patch-language program computes from the input (registers 14 and
// 15) and fourteen parameters: from program text with custom words, or from a closure over
// the stereo input operation and the parameter operations. The text takes effect when the
// unit's render resources are allocated.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperation.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SXOperationEffect final : public SXNode,
                                public SXToggleable,
                                public SXInput,
                                public SXComponent<SXOperationEffect, SXOperationEffectAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("cstm");
    using CustomUgens = std::vector<std::shared_ptr<SXCustomUgen>>;
    using Operation = std::function<SXComputedParameter(const SXStereoOperation &input,
                                                        const std::vector<SXOperation> &parameters)>;
    using Operations = std::function<std::vector<SXOperation>(const SXStereoOperation &input,
                                                              const std::vector<SXOperation> &parameters)>;

    /// The input (when given) is connected once the unit is there.
    static std::shared_ptr<SXOperationEffect> make(const std::shared_ptr<SXNode> &input, std::string patch,
                                                   CustomUgens customUgens = {});
    /// As the generator's, except that another kind of result logs "Initialization failed.".
    static std::shared_ptr<SXOperationEffect> make(const std::shared_ptr<SXNode> &input, const Operation &operation);
    static std::shared_ptr<SXOperationEffect> make(const std::shared_ptr<SXNode> &input, int channelCount,
                                                   const Operations &operations);
    explicit SXOperationEffect(Key) {}

    void start() override;
    void stop() override;
    bool isStarted() const override;
    std::vector<double> parameters() const;
    void setParameters(const std::vector<double> &values);
    const CustomUgens &customUgens() const { return customUgens_; }

    std::shared_ptr<SXOperationEffectAudioUnit> internalAU;

  private:
    CustomUgens customUgens_;
};
