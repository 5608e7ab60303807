#pragma once

// A node whose sound a patch-language program computes: from program text with custom
// words, or from a closure that builds an operation out of the fourteen parameter
// operations. Triggers, parameters, start and stop go to its unit; a new text restarts it.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperation.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SXOperationGenerator : public SXNode,
                             public SXToggleable,
                             public SXComponent<SXOperationGenerator, SXOperationGeneratorAudioUnit> {
  protected:
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("cstg");
    using CustomUgens = std::vector<std::shared_ptr<SXCustomUgen>>;
    using Operation = std::function<SXComputedParameter(const std::vector<SXOperation> &parameters)>;
    using Operations = std::function<std::vector<SXOperation>(const std::vector<SXOperation> &parameters)>;

    /// Its unit is ready when this returns, unless it could not be made.
    static std::shared_ptr<SXOperationGenerator> make(std::string patch, CustomUgens customUgens = {});
    /// A mono result is duplicated (" dup "), a stereo one swapped (" swap ") so left feeds
    /// channel 0; any other logs "Operation initialization failed." and stays silent.
    static std::shared_ptr<SXOperationGenerator> make(const Operation &operation);
    /// Two channels: the second operation's program, a blank, the first's (which feeds
    /// channel 0). Too few operations give the empty program.
    static std::shared_ptr<SXOperationGenerator> make(int channelCount, const Operations &operations);
    /// No unit: every unit operation does nothing.
    static std::shared_ptr<SXOperationGenerator> make();
    explicit SXOperationGenerator(Key) {}

    /// The text a closure result gives; another kind of result logs `failure` and gives none.
    static std::string patchFor(const SXComputedParameter &result,
                                const char *failure = "Operation initialization failed.");
    static std::string patchFor(int channelCount, const std::vector<SXOperation> &operations);

    void trigger(int n);
    void start() override;
    void stop() override;
    bool isStarted() const override;
    /// Stops, hands the custom words and the text over again (recompiled live), starts.
    void restart();

    const std::string &patch() const { return patch_; }
    /// Stores the text and restarts: afterwards the node is started.
    void setPatch(std::string patch);
    /// The unit's fourteen parameters; empty without a unit.
    std::vector<double> parameters() const;
    void setParameters(const std::vector<double> &values);
    const CustomUgens &customUgens() const { return customUgens_; }

    std::shared_ptr<SXOperationGeneratorAudioUnit> internalAU;

  protected:
    /// Registers the unit and instantiates it for this node, then hands it the words and text.
    void setUp(std::string patch, CustomUgens customUgens);

  private:
    std::string patch_;
    CustomUgens customUgens_;
};
