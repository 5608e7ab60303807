#pragma once

// Sits after the node under test, fingerprints the first values of its input with MD5 and
// passes silence on.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Internals/Testing/SXTesterAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SXTester : public SXNode,
                 public SXToggleable,
                 public SXInput,
                 public SXComponent<SXTester, SXTesterAudioUnit> {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("tstr");

    /// A tester fed by the input node (when given), fingerprinting `samples` values. Its unit
    /// is ready when this returns, unless instantiation failed (then it has none).
    static std::shared_ptr<SXTester> make(const std::shared_ptr<SXNode> &input, int64_t samples);
    explicit SXTester(Key) {}

    /// The fingerprint so far; empty while there is no unit.
    std::string MD5() const;
    /// True while fewer values than asked for were collected; false without a unit.
    bool isStarted() const override;
    void start() override;
    void stop() override;

    std::shared_ptr<SXTesterAudioUnit> internalAU;
    /// The input when it can be switched on and off; kept, not used.
    std::shared_ptr<SXToggleable> testedNode;
    std::optional<AUParameterObserverToken> token;
    int64_t totalSamples = 0;
};
