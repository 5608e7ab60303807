/*
 * Declares the kernel behind both effects together with their parameter tables. Values arrive at
 * setParameter by address, are held in a four-slot ramp or the mode atomic, and are taken up by
 * process, which feeds the inherited delay engine. The addresses tie this together: the tables,
 * the Address values and the ramp slots have to agree. The factories return a kernel that still
 * needs init before it can render its effect.
 */
#pragma once

// The chorus and flanger kernel: the modulated delay with ramped frequency, depth, feedback
// and mix, taken up in chunks of 8 frames counted from the start of each render segment. Each
// line's feedback wobbles ±5 % at the oscillator frequency. Nothing is clamped here: the
// ranges bind through the tree only.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelay.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <atomic>
#include <memory>

inline constexpr float kSXChorus_DefaultFrequency = 1.0f;
inline constexpr float kSXChorus_DefaultDepth = 0.25f;
inline constexpr float kSXChorus_DefaultFeedback = 0.0f;
inline constexpr float kSXChorus_DefaultDryWetMix = 0.25f;
inline constexpr float kSXChorus_MinFrequency = 0.1f;
inline constexpr float kSXChorus_MaxFrequency = 10.0f;
inline constexpr float kSXChorus_MinFeedback = 0.0f;
// Leaves room for the kernel's 5 % wobble: 0.95 × 1.05 = 0.9975, just under the gain of 1 at which
// the loop would stop decaying. Raising either number needs this product checked again.
inline constexpr float kSXChorus_MaxFeedback = 0.95f;
inline constexpr float kSXChorus_MinDepth = 0.0f;
inline constexpr float kSXChorus_MaxDepth = 1.0f;
inline constexpr float kSXChorus_MinDryWetMix = 0.0f;
inline constexpr float kSXChorus_MaxDryWetMix = 1.0f;

inline constexpr float kSXFlanger_DefaultFrequency = 1.0f;
inline constexpr float kSXFlanger_DefaultDepth = 0.25f;
inline constexpr float kSXFlanger_DefaultFeedback = 0.0f;
inline constexpr float kSXFlanger_DefaultDryWetMix = 0.5f;
inline constexpr float kSXFlanger_MinFrequency = 0.1f;
inline constexpr float kSXFlanger_MaxFrequency = 10.0f;
// Negative feedback returns the delayed signal inverted; its magnitude has the same limit as the
// positive side.
inline constexpr float kSXFlanger_MinFeedback = -0.95f;
inline constexpr float kSXFlanger_MaxFeedback = 0.95f;
inline constexpr float kSXFlanger_MinDepth = 0.0f;
inline constexpr float kSXFlanger_MaxDepth = 1.0f;
inline constexpr float kSXFlanger_MinDryWetMix = 0.0f;
inline constexpr float kSXFlanger_MaxDryWetMix = 1.0f;

// Address 4 is the ramp duration, which has no row here, so the mode sits at index 4 with address
// 5.
inline constexpr std::array<SXParameterInfo, 5> SXChorusParameters{{
    {"frequency", "Frequency (Hz)", 0, kSXChorus_MinFrequency, kSXChorus_MaxFrequency, kSXChorus_DefaultFrequency,
     AudioUnitParameterUnit::Hertz},
    {"depth", "Depth 0-1", 1, kSXChorus_MinDepth, kSXChorus_MaxDepth, kSXChorus_DefaultDepth,
     AudioUnitParameterUnit::Generic},
    {"feedback", "Feedback 0-1", 2, kSXChorus_MinFeedback, kSXChorus_MaxFeedback, kSXChorus_DefaultFeedback,
     AudioUnitParameterUnit::Generic},
    {"dryWetMix", "Dry Wet Mix 0-1", 3, kSXChorus_MinDryWetMix, kSXChorus_MaxDryWetMix, kSXChorus_DefaultDryWetMix,
     AudioUnitParameterUnit::Generic},
    {"chorusMode", "Chorus Mode", 5, 0, 3, 0, AudioUnitParameterUnit::Indexed},
}};

// SXFlanger reads its ranges from these rows by index, so the order matters as much as the
// addresses.
inline constexpr std::array<SXParameterInfo, 4> SXFlangerParameters{{
    {"frequency", "Frequency (Hz)", 0, kSXFlanger_MinFrequency, kSXFlanger_MaxFrequency,
     kSXFlanger_DefaultFrequency, AudioUnitParameterUnit::Hertz},
    {"depth", "Depth 0-1", 1, kSXFlanger_MinDepth, kSXFlanger_MaxDepth, kSXFlanger_DefaultDepth,
     AudioUnitParameterUnit::Generic},
    {"feedback", "Feedback 0-1", 2, kSXFlanger_MinFeedback, kSXFlanger_MaxFeedback, kSXFlanger_DefaultFeedback,
     AudioUnitParameterUnit::Generic},
    {"dryWetMix", "Dry Wet Mix 0-1", 3, kSXFlanger_MinDryWetMix, kSXFlanger_MaxDryWetMix,
     kSXFlanger_DefaultDryWetMix, AudioUnitParameterUnit::Generic},
}};

class SXModulatedDelayDSP : public SXDSPBase, public SXModulatedDelay {
  public:
    // The first four values double as indices into ramps_, so they have to stay 0 to 3 and match
    // the third column of the tables.
    enum Address : AUParameterAddress {
        frequencyAddress = 0,
        depthAddress = 1,
        feedbackAddress = 2,
        dryWetMixAddress = 3,
        rampDurationAddress = 4,
        chorusModeAddress = 5,
    };

    /// Not initialised: the unit does that when it allocates its render resources.
    explicit SXModulatedDelayDSP(SXModulatedDelayType type);

    // Handles frameCount frames starting bufferOffset frames into the buffer lists; input and
    // output may be the same memory.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    // A new mode is picked up at the next process call, whatever immediate says.
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    void init(int32_t channelCount, double rate) override;
    void deinit() override;

  private:
    SXRampedParameters<4> ramps_;
    // Atomic so that it can be written while process runs; values outside 1 to 3 give no lead.
    std::atomic<int32_t> chorusMode_{0};
};

std::unique_ptr<SXModulatedDelayDSP> createChorusDSP(int32_t channelCount, double sampleRate);
std::unique_ptr<SXModulatedDelayDSP> createFlangerDSP(int32_t channelCount, double sampleRate);
