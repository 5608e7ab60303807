/*
 * Builds the metronome's program with a custom word that calls back into C++, and keeps its
 * settings in node parameters. Setters store the value in a member and then write it to its
 * parameter slot. Slot 2 belongs to the beat counter, from which currentBeat is worked out.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXMetronome.hpp"

#include <cmath>

namespace {

/// Calls the callback for a non-zero trigger; the trigger goes on into the program.
void metronomeCompute(SXCustomUgen &, SXPatchStack &stack, std::any &userData)
{
    const float trigger = stack.popFloat();
    if (trigger != 0.0f) {
        // The pointer form of any_cast gives null for the empty user data that make starts with,
        // instead of throwing.
        if (auto *callback = std::any_cast<SXMetronome::Callback>(&userData); callback && *callback) {
            (*callback)();
        }
    }
    stack.pushFloat(trigger);
}

} // namespace

std::shared_ptr<SXMetronome> SXMetronome::make()
{
    auto node = std::make_shared<SXMetronome>(Key{});
    node->callbackUgen_ = SXCustomUgen::make("triggerFunction", "f", std::any(), &metronomeCompute);
    node->setUp(program, {node->callbackUgen_});
    node->setParameters({node->tempo_, double(node->subdivision_), -1.0, node->frequency1_, node->frequency2_});
    return node;
}

void SXMetronome::setParameter(std::size_t index, double value)
{
    auto values = parameters();
    if (index < values.size()) {
        values[index] = value;
        setParameters(values);
    }
}

void SXMetronome::setTempo(double bpm)
{
    tempo_ = bpm;
    setParameter(0, bpm);
}

void SXMetronome::setSubdivision(int beats)
{
    subdivision_ = beats;
    setParameter(1, double(beats));
}

void SXMetronome::setFrequency1(double hz)
{
    frequency1_ = hz;
    setParameter(3, hz);
}

void SXMetronome::setFrequency2(double hz)
{
    frequency2_ = hz;
    setParameter(4, hz);
}

int SXMetronome::currentBeat() const
{
    const auto values = parameters();
    const double count = values.size() > 2 ? values[2] : -1.0;
    // With 4 beats, a count of -1 gives 1, 0 gives 2, and 3 wraps to 1.
    return int(std::trunc(std::fmod(count + 1.0, double(subdivision_)))) + 1;
}

void SXMetronome::setCurrentBeat(int beat) { setParameter(2, double(beat)); }

void SXMetronome::reset() { setParameter(2, -1.0); }

void SXMetronome::setCallback(Callback callback)
{
    callback_ = std::move(callback);
    // The any must hold exactly a Callback, the type metronomeCompute asks for.
    callbackUgen_->setUserData(std::any(callback_));
}
