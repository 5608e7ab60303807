#pragma once

// The operation language: values that write themselves as patch-language text. An operation
// is a module text, an optional setup text and an ordered list of inputs pushed before the
// module runs. Operations are handles: copies share one identity and one saved location.
// An operation read by several others is computed once per sample into slots of the table
// "sx" and read back with tget.
//
// Stereo values take two stack entries, left below right.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

class SXOperation;
class SXStereoOperation;
class SXParameter;
struct SXOperationData;

/// What operations and stereo operations share: their fields, their texts and the effects.
class SXOperationValue {
  public:
    const std::vector<SXParameter> &inputs() const;
    /// The «sx» slot holding this value's output; negative when it is written inline.
    int64_t savedLocation() const;
    void setSavedLocation(int64_t location) const;
    /// Exactly the inputs that are mono operations, in input order.
    const std::vector<SXOperation> &dependencies() const;
    const std::string &valueText() const;
    const std::string &setupPatch() const;
    const std::string &module() const;

    /// The inline text.
    std::string expressionPatch() const;
    std::string description() const { return expressionPatch(); }
    /// Every operation that feeds this one, innermost first, each inline text once.
    std::vector<SXOperation> flattenedDependencies() const;

    bool sameObject(const SXOperationValue &other) const { return data_ == other.data_; }

    // Effects. The receiver is summed to mono first ("add"), except for the Costello reverb
    // and stereoPan, which take it in stereo.
    SXOperation lowPassFilter(const SXParameter &halfPowerPoint) const;
    SXOperation highPassFilter(const SXParameter &halfPowerPoint) const;
    SXOperation lowPassButterworthFilter(const SXParameter &cutoffFrequency) const;
    SXOperation highPassButterworthFilter(const SXParameter &cutoffFrequency) const;
    SXOperation moogLadderFilter(const SXParameter &cutoffFrequency, const SXParameter &resonance) const;
    SXOperation korgLowPassFilter(const SXParameter &cutoffFrequency, const SXParameter &resonance,
                                  const SXParameter &saturation) const;
    SXOperation threePoleLowPassFilter(const SXParameter &distortion, const SXParameter &cutoffFrequency,
                                       const SXParameter &resonance) const;
    SXOperation resonantFilter(const SXParameter &frequency, const SXParameter &bandwidth) const;
    SXOperation modalResonanceFilter(const SXParameter &frequency, const SXParameter &qualityFactor) const;
    SXOperation stringResonator(const SXParameter &frequency, const SXParameter &feedback) const;
    SXOperation dcBlock() const;
    SXOperation reverberateWithChowning() const;
    SXOperation reverberateWithCombFilter(const SXParameter &reverbDuration, const SXParameter &loopDuration) const;
    SXOperation reverberateWithFlatFrequencyResponse(const SXParameter &reverbDuration, double loopDuration) const;
    SXStereoOperation reverberateWithCostello(const SXParameter &feedback, const SXParameter &cutoffFrequency) const;
    SXOperation delay(double time, const SXParameter &feedback) const;
    SXOperation variableDelay(const SXParameter &time, const SXParameter &feedback, double maximumDelayTime) const;
    SXOperation smoothDelay(const SXParameter &time, const SXParameter &feedback, int samples,
                            double maximumDelayTime) const;
    SXOperation distort(const SXParameter &pregain, const SXParameter &postgain,
                        const SXParameter &positiveShapeParameter, const SXParameter &negativeShapeParameter) const;
    SXOperation bitCrush(const SXParameter &bitDepth, const SXParameter &sampleRate) const;
    SXOperation clip(const SXParameter &limit) const;
    /// The argument is accepted and not used.
    SXOperation trackedAmplitude(const SXParameter &unused) const;
    SXOperation autoWah(const SXParameter &wah, const SXParameter &amplitude) const;
    SXOperation pitchShift(const SXParameter &semitones) const;
    SXStereoOperation pan(const SXParameter &position) const;
    SXStereoOperation stereoPan(const SXParameter &position) const;

  protected:
    SXOperationValue(std::string module, std::string setup, std::vector<SXParameter> inputs);
    explicit SXOperationValue(std::string valueText);
    explicit SXOperationValue(std::shared_ptr<SXOperationData> data) : data_(std::move(data)) {}
    /// Every reachable operation, this one too, back to inline.
    void resetLocations() const;
    SXOperation receiverAsMono() const;
    SXStereoOperation receiverAsStereo() const;
    /// The program: table line (always for stereo), dependencies into their slots, this value.
    std::string program(bool alwaysTable) const;

    std::shared_ptr<SXOperationData> data_;
};

class SXOperation : public SXOperationValue {
  public:
    SXOperation(std::string module, std::string setup, std::vector<SXParameter> inputs);
    /// Hand-written patch text as a value.
    explicit SXOperation(std::string valueText);
    explicit SXOperation(const char *valueText) : SXOperation(std::string(valueText)) {}
    /// The number's text.
    explicit SXOperation(double value);
    explicit SXOperation(std::shared_ptr<SXOperationData> data) : SXOperationValue(std::move(data)) {}

    std::string programPatch() const { return program(false); }
    SXOperation toMono() const { return *this; }
    SXStereoOperation toStereo() const;

    // Shared values (built once).
    static const SXOperation &trigger();
    static const std::vector<SXOperation> &parameters();
    static const SXOperation &leftInput();
    static const SXOperation &rightInput();

    // Math.
    SXOperation abs() const;
    SXOperation floor() const;
    SXOperation fract() const;
    SXOperation log() const;
    SXOperation log10() const;
    SXOperation round() const;
    SXOperation midiNoteToFrequency() const;
    SXOperation plus(const SXParameter &b) const;
    SXOperation offsetBy(const SXParameter &b) const { return plus(b); }
    SXOperation minus(const SXParameter &b) const;
    SXOperation times(const SXParameter &b) const;
    SXOperation scaledBy(const SXParameter &b) const { return times(b); }
    SXOperation dividedBy(const SXParameter &b) const;
    /// Maps −1…1 to minimum…maximum.
    SXOperation scale(const SXParameter &minimum, const SXParameter &maximum) const;

    // Generators.
    static SXOperation sineWave(const SXParameter &frequency, const SXParameter &amplitude);
    static SXOperation squareWave(const SXParameter &frequency, const SXParameter &amplitude,
                                  const SXParameter &pulseWidth);
    static SXOperation sawtoothWave(const SXParameter &frequency, const SXParameter &amplitude);
    static SXOperation triangleWave(const SXParameter &frequency, const SXParameter &amplitude);
    static SXOperation phasor(const SXParameter &frequency, double phase);
    static SXOperation fmOscillator(const SXParameter &baseFrequency, const SXParameter &carrierMultiplier,
                                    const SXParameter &modulatingMultiplier, const SXParameter &modulationIndex,
                                    const SXParameter &amplitude);
    static SXOperation square(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase);
    static SXOperation sawtooth(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase);
    static SXOperation reverseSawtooth(const SXParameter &frequency, const SXParameter &amplitude,
                                       const SXParameter &phase);
    static SXOperation triangle(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase);
    static SXOperation morphingOscillator(const SXParameter &frequency, const SXParameter &amplitude,
                                          const SXParameter &index);
    static SXOperation whiteNoise(const SXParameter &amplitude);
    static SXOperation pinkNoise(const SXParameter &amplitude);
    static SXOperation brownianNoise(const SXParameter &amplitude);
    static SXOperation pluckedString(const SXOperation &trigger, const SXParameter &frequency,
                                     const SXParameter &amplitude, double lowestFrequency);
    static SXOperation vocalTract(const SXParameter &frequency, const SXParameter &tonguePosition,
                                  const SXParameter &tongueDiameter, const SXParameter &tenseness,
                                  const SXParameter &nasality);
    static SXOperation metronome(const SXParameter &frequency);
    static SXOperation periodicTrigger(const SXParameter &period);
    static SXOperation jitter(const SXParameter &amplitude, const SXParameter &minimumFrequency,
                              const SXParameter &maximumFrequency);
    static SXOperation randomNumberPulse(const SXParameter &minimum, const SXParameter &maximum,
                                         const SXParameter &updateFrequency);
    static SXOperation randomVertexPulse(const SXParameter &minimum, const SXParameter &maximum,
                                         const SXParameter &updateFrequency);

    // Envelopes, segments, counters and saved values.
    SXOperation triggeredWithEnvelope(const SXParameter &trigger, const SXParameter &attack, const SXParameter &hold,
                                      const SXParameter &release) const;
    SXOperation gatedADSREnvelope(const SXParameter &gate, const SXParameter &attack, const SXParameter &decay,
                                  const SXParameter &sustain, const SXParameter &release) const;
    SXOperation portamento(const SXParameter &halfDuration) const;
    static SXOperation lineSegment(const SXOperation &trigger, const SXParameter &start, const SXParameter &end,
                                   const SXParameter &duration);
    static SXOperation exponentialSegment(const SXOperation &trigger, const SXParameter &start,
                                          const SXParameter &end, const SXParameter &duration);
    SXOperation count(const SXParameter &maximum, bool looping) const;
    /// The receiver is the starting value.
    SXOperation increment(const SXParameter &on, const SXParameter &by, const SXParameter &minimum,
                          const SXParameter &maximum) const;
    /// Leaves the value and writes a copy into parameter register parameterIndex.
    SXOperation save(int parameterIndex) const;
};

class SXStereoOperation : public SXOperationValue {
  public:
    SXStereoOperation(std::string module, std::string setup, std::vector<SXParameter> inputs);
    explicit SXStereoOperation(std::string valueText);
    explicit SXStereoOperation(std::shared_ptr<SXOperationData> data) : SXOperationValue(std::move(data)) {}

    std::string programPatch() const { return program(true); }
    /// The sum of both channels.
    SXOperation toMono() const;
    SXStereoOperation toStereo() const { return *this; }
    SXOperation left() const;
    SXOperation right() const;

    /// Both effect inputs, registers 14 and 15.
    static const SXStereoOperation &input();
};

/// A value usable as an input: integers and reals keep their own text; operations are pushed
/// as their text.
class SXParameter {
  public:
    SXParameter(int value) : value_(int64_t(value)) {}
    SXParameter(long value) : value_(int64_t(value)) {}
    SXParameter(long long value) : value_(int64_t(value)) {}
    SXParameter(float value) : value_(value) {}
    SXParameter(double value) : value_(value) {}
    SXParameter(SXOperation value) : value_(std::move(value)) {}
    SXParameter(SXStereoOperation value) : value_(std::move(value)) {}

    /// What is written into patch text.
    std::string description() const;
    SXOperation toMono() const;
    SXStereoOperation toStereo() const;
    /// The operation when this is a mono operation, else null.
    const SXOperation *operation() const { return std::get_if<SXOperation>(&value_); }
    const SXStereoOperation *stereoOperation() const { return std::get_if<SXStereoOperation>(&value_); }

  private:
    std::variant<int64_t, float, double, SXOperation, SXStereoOperation> value_;
};

/// A value that produces audio: what the operation nodes' closures return. Empty stands for
/// a result of any other kind.
class SXComputedParameter {
  public:
    SXComputedParameter() = default;
    SXComputedParameter(SXOperation operation) : value_(std::move(operation)) {}
    SXComputedParameter(SXStereoOperation operation) : value_(std::move(operation)) {}

    const SXOperation *operation() const { return std::get_if<SXOperation>(&value_); }
    const SXStereoOperation *stereoOperation() const { return std::get_if<SXStereoOperation>(&value_); }

  private:
    std::variant<std::monostate, SXOperation, SXStereoOperation> value_;
};

struct SXOperationData {
    std::vector<SXParameter> inputs;
    int64_t savedLocation = -1;
    std::vector<SXOperation> dependencies;
    std::string valueText;
    std::string setupPatch;
    std::string module;
    bool stereo = false;
};

// Operators. A mono operator converts its first operand to mono and pushes the second as it is.
SXOperation operator+(const SXParameter &a, const SXParameter &b);
SXOperation operator-(const SXParameter &a, const SXParameter &b);
SXOperation operator*(const SXParameter &a, const SXParameter &b);
SXOperation operator/(const SXParameter &a, const SXParameter &b);
SXOperation operator-(const SXParameter &a);
SXStereoOperation operator+(const SXStereoOperation &s, const SXStereoOperation &t);
SXStereoOperation operator-(const SXStereoOperation &s, const SXStereoOperation &t);
SXStereoOperation operator-(const SXStereoOperation &s);
SXStereoOperation operator*(const SXStereoOperation &s, const SXParameter &k);
SXStereoOperation operator*(const SXParameter &k, const SXStereoOperation &s);
SXStereoOperation operator/(const SXStereoOperation &s, const SXParameter &k);

// Math functions. The computed operand is pushed first.
namespace sxoperation {
/// The computed operand (as mono), then p, then the module.
SXOperation extremum(const char *module, const SXComputedParameter &c, const SXParameter &p);
} // namespace sxoperation
SXOperation max(const SXComputedParameter &c, const SXComputedParameter &d);
SXOperation min(const SXComputedParameter &c, const SXComputedParameter &d);
template <class Number>
    requires std::is_arithmetic_v<Number>
SXOperation max(const SXComputedParameter &c, Number p)
{
    return sxoperation::extremum("max", c, SXParameter(p));
}
template <class Number>
    requires std::is_arithmetic_v<Number>
SXOperation max(Number p, const SXComputedParameter &c)
{
    return sxoperation::extremum("max", c, SXParameter(p));
}
template <class Number>
    requires std::is_arithmetic_v<Number>
SXOperation min(const SXComputedParameter &c, Number p)
{
    return sxoperation::extremum("min", c, SXParameter(p));
}
template <class Number>
    requires std::is_arithmetic_v<Number>
SXOperation min(Number p, const SXComputedParameter &c)
{
    return sxoperation::extremum("min", c, SXParameter(p));
}
SXOperation abs(const SXOperation &o);
SXOperation floor(const SXOperation &o);
SXOperation fract(const SXOperation &o);
SXOperation log(const SXOperation &o);
SXOperation log10(const SXOperation &o);
SXOperation round(const SXOperation &o);
/// first × (1 − balance) + second × balance.
SXOperation mixer(const SXParameter &first, const SXParameter &second, const SXParameter &balance);
