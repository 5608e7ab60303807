#pragma once

// Clicks at a tempo, the first beat of each bar higher, and calls back on every beat from
// inside the render cycle. Tempo, subdivision and the two tones live in node parameters 0, 1,
// 3 and 4; the program writes its beat counter into parameter 2.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

#include <functional>
#include <memory>

class SXMetronome final : public SXOperationGenerator {
  public:
    using Callback = std::function<void()>;
    static constexpr const char *program =
        "(0 p) bpm2rate metro (_triggerFunction fe) dup 0.001 0.01 0.001 tenvx swap (1 p) 0 count dup 2 pset 0 eq "
        "(4 p) (3 p) branch 0.4 sine * dup";

    static std::shared_ptr<SXMetronome> make();
    explicit SXMetronome(Key key) : SXOperationGenerator(key) {}

    double tempo() const { return tempo_; }
    void setTempo(double bpm);
    int subdivision() const { return subdivision_; }
    void setSubdivision(int beats);
    double frequency1() const { return frequency1_; }
    void setFrequency1(double hz);
    double frequency2() const { return frequency2_; }
    void setFrequency2(double hz);
    /// The beat that comes next, counted from 1.
    int currentBeat() const;
    void setCurrentBeat(int beat);
    /// currentBeat reads 1 until the program writes its count again.
    void reset();

    const Callback &callback() const { return callback_; }
    /// Runs on the render thread, once per beat, and must not block. It reaches the program
    /// when it is compiled next (the render resources' allocation or a new patch).
    void setCallback(Callback callback);

  private:
    void setParameter(std::size_t index, double value);

    double tempo_ = 60;
    int subdivision_ = 4;
    double frequency1_ = 2000;
    double frequency2_ = 1000;
    Callback callback_ = [] {};
    // Each metronome has its own word, so that one's callback never replaces another's.
    std::shared_ptr<SXCustomUgen> callbackUgen_;
};
