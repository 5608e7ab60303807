#pragma once

// The audio unit of a module-based effect: it makes its kernel through the effect's factory,
// builds its parameter tree from the effect's parameter table (readable, writable, rampable)
// and gives every parameter its default. A new effect's unit names its table and its factory.

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

template <std::size_t N> class SXEffectAudioUnit : public SXAudioUnitBase {
  public:
    /// The kernel's address of the ramp duration, which is not in the tree.
    static constexpr AUParameterAddress rampDurationAddress = N;

    bool canProcessInPlace() const override { return true; }
    /// Seconds; the node keeps it in step with its own.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds) noexcept { rampDuration_ = seconds; }

  protected:
    explicit SXEffectAudioUnit(const std::array<SXEffectParameter, N> &table) noexcept : table_(table) {}

    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override
    {
        SXAudioUnitBase::initWithComponentDescription(description, options);
        std::vector<std::shared_ptr<AUParameter>> parameters;
        for (const SXEffectParameter &p : table_) {
            parameters.push_back(parameterWithIdentifier(p.identifier, p.name, p.address, p.minimum,
                                                         p.maximum, p.unit, SXRampableParameterFlags));
        }
        setParameterTree(treeWithChildren(parameters));
        for (std::size_t i = 0; i < N; ++i) {
            parameters[i]->setValue(table_[i].defaultValue);
        }
    }

  private:
    const std::array<SXEffectParameter, N> &table_;
    double rampDuration_ = 0.0;
};
