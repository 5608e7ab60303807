// The builders of the operation language: each is a module text, a setup text and inputs in
// push order.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperation.hpp"

namespace {

// The inputs are pushed first and the module text runs after them, so the last input is on top of
// the stack when the first word starts. The order of the list is therefore part of each builder's
// meaning.
SXOperation mono(std::string module, std::vector<SXParameter> inputs, std::string setup = {})
{
    return SXOperation(std::move(module), std::move(setup), std::move(inputs));
}

SXStereoOperation stereo(std::string module, std::vector<SXParameter> inputs)
{
    return SXStereoOperation(std::move(module), "", std::move(inputs));
}

// Pairs of index and value: the first half of the table is -1 and the second half 1, with the jump
// between the neighbouring entries 2047 and 2048.
const char *const squareSetup = "\"square\" 4096 \"0 -1 2047 -1 2048 1 4095 1\" gen_line";
const char *const sawtoothSetup = "\"sawtooth\" 4096 \"0 -1 4095 1\" gen_line";
const char *const reverseSawtoothSetup = "\"revsaw\" 4096 \"0 1 4095 -1\" gen_line";
// The last point lies at 4096, one past the final entry, so the fall reaches -1 just where the
// table wraps to entry 0 and the cycle closes without a step.
const char *const triangleSetup = "\"triangle\" 4096 \"0 -1 2048 1 4096 -1\" gen_line";
// Defines the four tables that morphingOscillator names in its module text; the names must agree.
// Here the square starts high, the reverse of squareSetup.
const char *const morphingSetup = "\"sine\"     4096  gen_sine \n"
                                  " \"square\"   4096 \"0 1 2047 1 2048 -1 4095 -1\" gen_line \n"
                                  " \"sawtooth\" 4096 \"0 -1 4095 1\" gen_line \n"
                                  " \"revsaw\"   4096 \"0 1 4095 -1\" gen_line \n";

} // namespace

// ---------------------------------------------------------------------------------------------
// Operators and math

SXOperation operator+(const SXParameter &a, const SXParameter &b) { return mono("+", {a.toMono(), b}); }
// The word subtracts the top from the value below, so a goes in first: 5 and 3 give 2.
SXOperation operator-(const SXParameter &a, const SXParameter &b) { return mono("-", {a.toMono(), b}); }
SXOperation operator*(const SXParameter &a, const SXParameter &b) { return mono("*", {a.toMono(), b}); }
SXOperation operator/(const SXParameter &a, const SXParameter &b) { return mono("/", {a.toMono(), b}); }
// For 3 the stack goes 3, then 3 0, then 0 3 after the swap, and the subtraction leaves -3.
SXOperation operator-(const SXParameter &a) { return mono("0 swap -", {a}); }

// sL sR tL tR: "rot swap" orders them sL tL sR tR, the word combines the right channels, "rot
// rot" brings the left ones up, the word combines them, "swap" puts left below right.
SXStereoOperation operator+(const SXStereoOperation &s, const SXStereoOperation &t)
{
    return stereo("rot swap + rot rot + swap", {s.left(), s.right(), t.left(), t.right()});
}
SXStereoOperation operator-(const SXStereoOperation &s, const SXStereoOperation &t)
{
    // With s = (10, 20) and t = (1, 2): 10 20 1 2 becomes 10 1 20 2, then 10 1 18, then 18 10 1,
    // then 18 9, and the last swap leaves 9 18.
    return stereo("rot swap - rot rot - swap", {s.left(), s.right(), t.left(), t.right()});
}
SXStereoOperation operator-(const SXStereoOperation &s)
{
    // Negates the right channel on top, swaps to reach the left one, negates that and swaps back:
    // 1 2 becomes 1 -2, then -2 1, then -2 -1, then -1 -2.
    return stereo("0 swap - swap 0 swap - swap", {s.left(), s.right()});
}
SXStereoOperation operator*(const SXStereoOperation &s, const SXParameter &k)
{
    // The factor is needed twice, hence the dup. With s = (3, 5) and k = 2: 3 5 2 2, then 3 2 2 5,
    // then 3 2 10, then 10 3 2, then 10 6, and the swap gives 6 10.
    return stereo("dup rot mul rot rot mul swap", {s, k});
}
SXStereoOperation operator*(const SXParameter &k, const SXStereoOperation &s)
{
    // The first rot turns k L R into L R k; from there the text is the same as for s * k.
    return stereo("rot dup rot mul rot rot mul swap", {k, s});
}
SXStereoOperation operator/(const SXStereoOperation &s, const SXParameter &k)
{
    // Division needs one swap more than the product, because after dup and rot the divisor lies
    // below the right channel. With s = (8, 6) and k = 2: 8 2 2 6 becomes 8 2 6 2, then 8 2 3,
    // then 3 8 2, then 3 4, and finally 4 3. The left pair already comes up in the right order.
    return stereo("dup rot swap / rot rot / swap", {s, k});
}

namespace {
// Reduces either kind to one channel: a mono operation is returned unchanged, a stereo one goes
// through toMono, and a parameter holding neither yields an operation with an empty module text.
SXOperation computedAsMono(const SXComputedParameter &c)
{
    if (const auto *operation = c.operation()) {
        return *operation;
    }
    if (const auto *stereo = c.stereoOperation()) {
        return stereo->toMono();
    }
    return SXOperation(std::string());
}
} // namespace

// Shared builder for a computed value against a plain parameter; the caller supplies the word to
// run.
SXOperation sxoperation::extremum(const char *module, const SXComputedParameter &c, const SXParameter &p)
{
    return mono(module, {computedAsMono(c), p});
}
SXOperation max(const SXComputedParameter &c, const SXComputedParameter &d)
{
    // Both sides are reduced because the word takes two values; a stereo operand would push two by
    // itself and displace the other.
    return mono("max", {computedAsMono(c), computedAsMono(d)});
}
SXOperation min(const SXComputedParameter &c, const SXComputedParameter &d)
{
    return mono("min", {computedAsMono(c), computedAsMono(d)});
}

// These methods only build program text. The arithmetic happens when the program runs, on the
// signal the receiver leaves on the stack.
SXOperation SXOperation::abs() const { return mono("abs", {*this}); }
SXOperation SXOperation::floor() const { return mono("floor", {*this}); }
SXOperation SXOperation::fract() const { return mono("frac", {*this}); }
SXOperation SXOperation::log() const { return mono("log", {*this}); }
SXOperation SXOperation::log10() const { return mono("log10", {*this}); }
SXOperation SXOperation::round() const { return mono("round", {*this}); }
SXOperation SXOperation::midiNoteToFrequency() const { return mono("mtof", {*this}); }
// The free forms forward to the methods, so the word for each function is written in one place.
SXOperation abs(const SXOperation &o) { return o.abs(); }
SXOperation floor(const SXOperation &o) { return o.floor(); }
SXOperation fract(const SXOperation &o) { return o.fract(); }
SXOperation log(const SXOperation &o) { return o.log(); }
SXOperation log10(const SXOperation &o) { return o.log10(); }
SXOperation round(const SXOperation &o) { return o.round(); }

// Same words as the operators, with the receiver pushed first as the left operand; no toMono is
// needed since it is mono already.
SXOperation SXOperation::plus(const SXParameter &b) const { return mono("+", {*this, b}); }
SXOperation SXOperation::minus(const SXParameter &b) const { return mono("-", {*this, b}); }
SXOperation SXOperation::times(const SXParameter &b) const { return mono("*", {*this, b}); }
SXOperation SXOperation::dividedBy(const SXParameter &b) const { return mono("/", {*this, b}); }
SXOperation SXOperation::scale(const SXParameter &minimum, const SXParameter &maximum) const
{
    // Maps a signal of -1 … 1 onto minimum … maximum: with 200 and 800, an input of 0 gives 500
    // and an input of 1 gives 800.
    return mono("biscale", {*this, minimum, maximum});
}

SXOperation mixer(const SXParameter &first, const SXParameter &second, const SXParameter &balance)
{
    // The crossfade word receives 1 - balance as its position, so a balance of 0.25 arrives as
    // 0.75.
    return mono("1 swap - cf", {first, second, balance});
}

// ---------------------------------------------------------------------------------------------
// Generators

SXOperation SXOperation::sineWave(const SXParameter &frequency, const SXParameter &amplitude)
{
    return mono("sine", {frequency, amplitude});
}
SXOperation SXOperation::squareWave(const SXParameter &frequency, const SXParameter &amplitude,
                                    const SXParameter &pulseWidth)
{
    // The bl words are band-limited and need no setup text, unlike the table oscillators further
    // down.
    return mono("blsquare", {frequency, amplitude, pulseWidth});
}
SXOperation SXOperation::sawtoothWave(const SXParameter &frequency, const SXParameter &amplitude)
{
    return mono("blsaw", {frequency, amplitude});
}
SXOperation SXOperation::triangleWave(const SXParameter &frequency, const SXParameter &amplitude)
{
    return mono("bltriangle", {frequency, amplitude});
}
// The phase is a plain double, so it is a constant in the program, while the frequency may be
// another operation.
SXOperation SXOperation::phasor(const SXParameter &frequency, double phase) { return mono("phasor", {frequency, phase}); }
SXOperation SXOperation::fmOscillator(const SXParameter &baseFrequency, const SXParameter &carrierMultiplier,
                                      const SXParameter &modulatingMultiplier, const SXParameter &modulationIndex,
                                      const SXParameter &amplitude)
{
    // The word wants the amplitude second, right after the base frequency, although the method
    // takes it last.
    return mono("fm", {baseFrequency, amplitude, carrierMultiplier, modulatingMultiplier, modulationIndex});
}
SXOperation SXOperation::square(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase)
{
    // The table name is pushed above the three inputs and must match the one in squareSetup, which
    // creates the table that osc looks up.
    return mono("\"square\" osc", {frequency, amplitude, phase}, squareSetup);
}
SXOperation SXOperation::sawtooth(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase)
{
    return mono("\"sawtooth\" osc", {frequency, amplitude, phase}, sawtoothSetup);
}
SXOperation SXOperation::reverseSawtooth(const SXParameter &frequency, const SXParameter &amplitude,
                                         const SXParameter &phase)
{
    // The table is called revsaw, not by the method's name; the setup text uses the same word.
    return mono("\"revsaw\" osc", {frequency, amplitude, phase}, reverseSawtoothSetup);
}
SXOperation SXOperation::triangle(const SXParameter &frequency, const SXParameter &amplitude, const SXParameter &phase)
{
    return mono("\"triangle\" osc", {frequency, amplitude, phase}, triangleSetup);
}
SXOperation SXOperation::morphingOscillator(const SXParameter &frequency, const SXParameter &amplitude,
                                            const SXParameter &index)
{
    // Dividing by 3 brings an index of 0 … 3 into the 0 … 1 that the word expects for its position
    // among four tables. Index 1 becomes 1/3 and selects the square; 1.5 becomes 0.5, halfway
    // between square and sawtooth. The 0 after it is the phase, and the order of the names fixes
    // which index means which shape.
    return mono("3 / 0 \"sine\" \"square\" \"sawtooth\" \"revsaw\" oscmorph4", {frequency, amplitude, index},
                morphingSetup);
}
SXOperation SXOperation::whiteNoise(const SXParameter &amplitude) { return mono("noise", {amplitude}); }
SXOperation SXOperation::pinkNoise(const SXParameter &amplitude) { return mono("pinknoise", {amplitude}); }
// The brown word takes no amplitude, so the amplitude waits below its output and the
// multiplication applies it. The kernel for brownian noise scales its output for the same reason.
SXOperation SXOperation::brownianNoise(const SXParameter &amplitude) { return mono("brown *", {amplitude}); }
SXOperation SXOperation::pluckedString(const SXOperation &trigger, const SXParameter &frequency,
                                       const SXParameter &amplitude, double lowestFrequency)
{
    // The lowest frequency is a double and so fixed in the program, whereas the frequency itself
    // can be a changing signal.
    return mono("pluck", {trigger, frequency, amplitude, lowestFrequency});
}
SXOperation SXOperation::vocalTract(const SXParameter &frequency, const SXParameter &tonguePosition,
                                    const SXParameter &tongueDiameter, const SXParameter &tenseness,
                                    const SXParameter &nasality)
{
    return mono("voc", {frequency, tonguePosition, tongueDiameter, tenseness, nasality});
}
// Takes a rate, while periodicTrigger takes the time between triggers in seconds: metronome(2) and
// periodicTrigger(0.5) both fire twice a second.
SXOperation SXOperation::metronome(const SXParameter &frequency) { return mono("metro", {frequency}); }
SXOperation SXOperation::periodicTrigger(const SXParameter &period) { return mono("dmetro", {period}); }
SXOperation SXOperation::jitter(const SXParameter &amplitude, const SXParameter &minimumFrequency,
                                const SXParameter &maximumFrequency)
{
    return mono("jitter", {amplitude, minimumFrequency, maximumFrequency});
}
SXOperation SXOperation::randomNumberPulse(const SXParameter &minimum, const SXParameter &maximum,
                                           const SXParameter &updateFrequency)
{
    // Holds each random value until the next one is drawn; randi in randomVertexPulse draws
    // straight lines between them instead.
    return mono("randh", {minimum, maximum, updateFrequency});
}
SXOperation SXOperation::randomVertexPulse(const SXParameter &minimum, const SXParameter &maximum,
                                           const SXParameter &updateFrequency)
{
    return mono("randi", {minimum, maximum, updateFrequency});
}

// ---------------------------------------------------------------------------------------------
// Effects

SXOperation SXOperationValue::lowPassFilter(const SXParameter &halfPowerPoint) const
{
    // The receiver is reduced to one channel before it is pushed, because the word reads a single
    // signal. The result is mono even when the receiver is stereo. The other mono effects below
    // work the same way.
    return mono("tone", {receiverAsMono(), halfPowerPoint});
}
SXOperation SXOperationValue::highPassFilter(const SXParameter &halfPowerPoint) const
{
    return mono("atone", {receiverAsMono(), halfPowerPoint});
}
SXOperation SXOperationValue::lowPassButterworthFilter(const SXParameter &cutoffFrequency) const
{
    // A second-order filter, falling by 12 dB per octave beyond the cutoff, where the first-order
    // tone falls by 6.
    return mono("butlp", {receiverAsMono(), cutoffFrequency});
}
SXOperation SXOperationValue::highPassButterworthFilter(const SXParameter &cutoffFrequency) const
{
    return mono("buthp", {receiverAsMono(), cutoffFrequency});
}
SXOperation SXOperationValue::moogLadderFilter(const SXParameter &cutoffFrequency, const SXParameter &resonance) const
{
    return mono("moogladder", {receiverAsMono(), cutoffFrequency, resonance});
}
SXOperation SXOperationValue::korgLowPassFilter(const SXParameter &cutoffFrequency, const SXParameter &resonance,
                                                const SXParameter &saturation) const
{
    return mono("wpkorg35", {receiverAsMono(), cutoffFrequency, resonance, saturation});
}
SXOperation SXOperationValue::threePoleLowPassFilter(const SXParameter &distortion, const SXParameter &cutoffFrequency,
                                                     const SXParameter &resonance) const
{
    // The distortion moves from first in the method's parameters to last on the stack, where the
    // word expects it.
    return mono("lpf18", {receiverAsMono(), cutoffFrequency, resonance, distortion});
}
SXOperation SXOperationValue::resonantFilter(const SXParameter &frequency, const SXParameter &bandwidth) const
{
    return mono("reson", {receiverAsMono(), frequency, bandwidth});
}
SXOperation SXOperationValue::modalResonanceFilter(const SXParameter &frequency,
                                                   const SXParameter &qualityFactor) const
{
    return mono("mode", {receiverAsMono(), frequency, qualityFactor});
}
SXOperation SXOperationValue::stringResonator(const SXParameter &frequency, const SXParameter &feedback) const
{
    return mono("streson", {receiverAsMono(), frequency, feedback});
}
SXOperation SXOperationValue::dcBlock() const { return mono("dcblk", {receiverAsMono()}); }
SXOperation SXOperationValue::reverberateWithChowning() const { return mono("jcrev", {receiverAsMono()}); }
SXOperation SXOperationValue::reverberateWithCombFilter(const SXParameter &reverbDuration,
                                                        const SXParameter &loopDuration) const
{
    return mono("comb", {receiverAsMono(), reverbDuration, loopDuration});
}
SXOperation SXOperationValue::reverberateWithFlatFrequencyResponse(const SXParameter &reverbDuration,
                                                                   double loopDuration) const
{
    // The loop duration is a double, so it stays fixed while the reverb duration can be modulated.
    return mono("allpass", {receiverAsMono(), reverbDuration, loopDuration});
}
SXStereoOperation SXOperationValue::reverberateWithCostello(const SXParameter &feedback,
                                                           const SXParameter &cutoffFrequency) const
{
    // This word reads two channels and leaves two, so the receiver is pushed as stereo and the
    // result is a stereo operation.
    return stereo("revsc", {receiverAsStereo(), feedback, cutoffFrequency});
}
SXOperation SXOperationValue::delay(double time, const SXParameter &feedback) const
{
    // The feedback is pushed before the time, the reverse of the method's parameters. The time is
    // a constant here; variableDelay accepts a changing one.
    return mono("delay", {receiverAsMono(), feedback, time});
}
SXOperation SXOperationValue::variableDelay(const SXParameter &time, const SXParameter &feedback,
                                            double maximumDelayTime) const
{
    // The maximum sizes the delay line when the word is set up, which is why it is a plain double.
    // The time has to stay within it.
    return mono("vdelay", {receiverAsMono(), feedback, time, maximumDelayTime});
}
SXOperation SXOperationValue::smoothDelay(const SXParameter &time, const SXParameter &feedback, int samples,
                                          double maximumDelayTime) const
{
    // The word takes the number of samples last, above the maximum delay time, though the method
    // lists them the other way round.
    return mono("smoothdelay", {receiverAsMono(), feedback, time, maximumDelayTime, samples});
}
SXOperation SXOperationValue::distort(const SXParameter &pregain, const SXParameter &postgain,
                                      const SXParameter &positiveShapeParameter,
                                      const SXParameter &negativeShapeParameter) const
{
    return mono("dist", {receiverAsMono(), pregain, postgain, positiveShapeParameter, negativeShapeParameter});
}
SXOperation SXOperationValue::bitCrush(const SXParameter &bitDepth, const SXParameter &sampleRate) const
{
    return mono("bitcrush", {receiverAsMono(), bitDepth, sampleRate});
}
SXOperation SXOperationValue::clip(const SXParameter &limit) const { return mono("clip", {receiverAsMono(), limit}); }
SXOperation SXOperationValue::trackedAmplitude(const SXParameter &) const { return mono("rms", {receiverAsMono()}); }
SXOperation SXOperationValue::autoWah(const SXParameter &wah, const SXParameter &amplitude) const
{
    // The 100 is pushed by the module text after the inputs, so it becomes the word's last
    // argument. The amplitude goes below the wah, the reverse of the method's order.
    return mono("100 autowah", {receiverAsMono(), amplitude, wah});
}
SXOperation SXOperationValue::pitchShift(const SXParameter &semitones) const
{
    // The two constants land above the semitones, so the word finds signal, semitones, 1000 and
    // 100 in that order.
    return mono("1000 100 pshift", {receiverAsMono(), semitones});
}
SXStereoOperation SXOperationValue::pan(const SXParameter &position) const
{
    // Takes one channel and leaves two. stereoPan is the counterpart for a signal that already has
    // two channels, which panst keeps apart.
    return stereo("pan", {receiverAsMono(), position});
}
SXStereoOperation SXOperationValue::stereoPan(const SXParameter &position) const
{
    return stereo("panst", {receiverAsStereo(), position});
}

// ---------------------------------------------------------------------------------------------
// Envelopes, segments, counters and saved values

SXOperation SXOperation::triggeredWithEnvelope(const SXParameter &trigger, const SXParameter &attack,
                                               const SXParameter &hold, const SXParameter &release) const
{
    // The receiver lies at the bottom while tenv consumes the four values above it and leaves the
    // envelope; the multiplication then applies it. A signal of 0.5 under an envelope of 0.8 gives
    // 0.4.
    return mono("tenv *", {*this, trigger, attack, hold, release});
}
SXOperation SXOperation::gatedADSREnvelope(const SXParameter &gate, const SXParameter &attack,
                                           const SXParameter &decay, const SXParameter &sustain,
                                           const SXParameter &release) const
{
    // Same scheme as tenv, with five values above the receiver; the gate holds the envelope open
    // for as long as it is on.
    return mono("adsr *", {*this, gate, attack, decay, sustain, release});
}
SXOperation SXOperation::portamento(const SXParameter &halfDuration) const
{
    // Smooths by half-time: after a jump from 0 to 1 the output is at 0.5 after one half duration
    // and at 0.75 after two.
    return mono("port", {*this, halfDuration});
}
SXOperation SXOperation::lineSegment(const SXOperation &trigger, const SXParameter &start, const SXParameter &end,
                                     const SXParameter &duration)
{
    // The word expects the duration between start and end, so the last two parameters change
    // places on the stack.
    return mono("line", {trigger, start, duration, end});
}
SXOperation SXOperation::exponentialSegment(const SXOperation &trigger, const SXParameter &start,
                                            const SXParameter &end, const SXParameter &duration)
{
    // Same stack order as line. The curve moves by equal ratios, so start and end should be
    // non-zero and of one sign: from 1 to 4 it passes 2 halfway.
    return mono("expon", {trigger, start, duration, end});
}
SXOperation SXOperation::count(const SXParameter &maximum, bool looping) const
{
    // The receiver is the trigger. The word's last argument is 0 for looping and 1 for stopping,
    // hence the inverted choice. With a maximum of 4, looping runs 0, 1, 2, 3 and then 0 again;
    // the metronome's program counts its beats this way.
    return mono("count", {*this, maximum, looping ? 0 : 1});
}
SXOperation SXOperation::increment(const SXParameter &on, const SXParameter &by, const SXParameter &minimum,
                                   const SXParameter &maximum) const
{
    // Here the receiver is pushed last, not first as in the neighbouring methods, because the word
    // takes its arguments by position.
    return mono("incr", {on, by, minimum, maximum, *this});
}
SXOperation SXOperation::save(int parameterIndex) const
{
    // pset consumes a value and an index, so the dup keeps a copy for the rest of the program.
    // Index 2 gives "dup 2 pset", the text with which the metronome publishes its beat count. The
    // index is written into the text and cannot change while the program runs.
    return mono("dup " + std::to_string(parameterIndex) + " pset", {*this});
}
