#pragma once

// The five voice oscillators of the bank and filter-synth members. Each wraps its DSP module
// states with one interface the voice templates drive:
//   start(sp)            when a note starts from stageOff (modules re-initialised in place)
//   take(f, velocity)    on a note-on: the note's frequency and the velocity's amplitude
//   frequency()          the frequency field the voice bends and restores
//   prepare(kernel)      once per render call: the member's own values
//   next(sp)             one sample, the velocity's amplitude included
//   scaled(amp, s)       what the voice adds to the channels

#include "Sonorix/DSP/BandLimitedOscillators.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthDSPKernel.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthTables.hpp"

/// Linear-interpolating read of the shared table.
class SXTableVoiceOscillator {
  public:
    explicit SXTableVoiceOscillator(const SXWaveformTable &table) : table_(table) { sp_osc_create(&osc); }
    ~SXTableVoiceOscillator() { sp_osc_destroy(&osc); }

    void start(sp_data *sp) noexcept
    {
        // A refused (missing) table leaves the oscillator silent.
        sp_osc_init(sp, osc, table_.current(), 0.0f);
        osc->freq = 0.0f;
        osc->amp = 0.0f;
    }
    void take(float frequency, uint8_t velocity) noexcept
    {
        osc->freq = frequency;
        osc->amp = SXPolysynth::squaredVelocity(velocity);
    }
    float &frequency() noexcept { return osc->freq; }
    void prepare(const SXPolysynthDSPKernel &) noexcept {}
    float next(sp_data *sp) noexcept
    {
        float out = 0.0f;
        sp_osc_compute(sp, osc, nullptr, &out);
        return out;
    }
    static float scaled(float amp, float s) noexcept { return amp * s; }

    sp_osc *osc = nullptr;

  private:
    const SXWaveformTable &table_;
};

/// Two operators over the shared table; the ratios and index are the kernel's, per call.
template <AUParameterAddress Carrier, AUParameterAddress Modulating, AUParameterAddress Index>
class SXFMVoiceOscillator {
  public:
    explicit SXFMVoiceOscillator(const SXWaveformTable &table) : table_(table) { sp_fosc_create(&fosc); }
    ~SXFMVoiceOscillator() { sp_fosc_destroy(&fosc); }

    void start(sp_data *sp) noexcept
    {
        sp_fosc_init(sp, fosc, table_.current());
        fosc->amp = 0.0f;
        fosc->freq = 0.0f;
    }
    void take(float frequency, uint8_t velocity) noexcept
    {
        fosc->amp = SXPolysynth::squaredVelocity(velocity);
        fosc->freq = frequency;
    }
    float &frequency() noexcept { return fosc->freq; }
    void prepare(const SXPolysynthDSPKernel &kernel) noexcept
    {
        fosc->carrier = kernel.value(Carrier);
        fosc->modulator = kernel.value(Modulating);
        fosc->index = kernel.value(Index);
    }
    float next(sp_data *sp) noexcept
    {
        float out = 0.0f;
        sp_fosc_compute(sp, fosc, nullptr, &out);
        return out;
    }
    static float scaled(float amp, float s) noexcept { return amp * s; }

    sp_fosc *fosc = nullptr;

  private:
    const SXWaveformTable &table_;
};

/// Band-limited pulse; the width is the kernel's, per call. The bank keeps the pulse state
/// running from note to note (its kernel's init initialises it); the filter synth starts it
/// afresh with every note from stageOff, re-using its memory. The filter synth's amplitude
/// is linear in the velocity.
template <AUParameterAddress Width, bool FilterSynth> class SXPulseVoiceOscillator {
  public:
    SXPulseVoiceOscillator() { sp_blsquare_create(&blsquare); }
    ~SXPulseVoiceOscillator() { sp_blsquare_destroy(&blsquare); }

    void initialise(sp_data *sp) noexcept { sp_blsquare_init(sp, blsquare); }
    void start(sp_data *sp) noexcept
    {
        if constexpr (FilterSynth) {
            initialise(sp);
        }
        *blsquare->freq = 0.0f;
        *blsquare->amp = 0.0f;
        *blsquare->width = 0.5f;
    }
    void take(float frequency, uint8_t velocity) noexcept
    {
        *blsquare->freq = frequency;
        *blsquare->amp = FilterSynth ? float(velocity) / 127.0f : SXPolysynth::squaredVelocity(velocity);
    }
    float &frequency() noexcept { return *blsquare->freq; }
    float amplitude() const noexcept { return *blsquare->amp; }
    void prepare(const SXPolysynthDSPKernel &kernel) noexcept { *blsquare->width = kernel.value(Width); }
    float next(sp_data *sp) noexcept
    {
        float out = 0.0f;
        sp_blsquare_compute(sp, blsquare, nullptr, &out);
        return out;
    }
    static float scaled(float amp, float s) noexcept { return amp * s; }

    sp_blsquare *blsquare = nullptr;
};

namespace SXPolysynth {

/// Gives every voice's pulse oscillator its state at the kernel's rate, so that starting a
/// note later only clears it.
template <class NoteState> void initialisePulses(SXPolysynthDSPKernel &kernel) noexcept
{
    for (auto &voice : kernel.noteStates) {
        static_cast<NoteState &>(*voice).osc.initialise(kernel.sp);
    }
}

} // namespace SXPolysynth

/// Crossfades the kernel's four tables at position index / 3, per call.
template <AUParameterAddress Index> class SXMorphVoiceOscillator {
  public:
    explicit SXMorphVoiceOscillator(SXMorphTables &tables) : tables_(tables) { sp_oscmorph_create(&osc); }
    ~SXMorphVoiceOscillator() { sp_oscmorph_destroy(&osc); }

    void start(sp_data *sp) noexcept
    {
        if (tables_.ready()) {
            sp_oscmorph_init(sp, osc, tables_.tables(), int(SXMorphTables::slotCount), 0.0f);
        } else {
            osc->tables = nullptr; // silent
        }
        osc->freq = 0.0f;
        osc->amp = 0.0f;
        osc->position = 0.0f;
    }
    void take(float frequency, uint8_t velocity) noexcept
    {
        osc->freq = frequency;
        osc->amp = SXPolysynth::squaredVelocity(velocity);
    }
    float &frequency() noexcept { return osc->freq; }
    void prepare(const SXPolysynthDSPKernel &kernel) noexcept { osc->position = kernel.value(Index) / 3.0f; }
    float next(sp_data *sp) noexcept
    {
        float out = 0.0f;
        // Tables being set up again may disagree for a while: nothing is read then.
        if (tables_.ready()) {
            sp_oscmorph_compute(sp, osc, nullptr, &out);
        }
        return out;
    }
    static float scaled(float amp, float s) noexcept { return amp * s; }

    sp_oscmorph *osc = nullptr;

  private:
    SXMorphTables &tables_;
};

/// A phasor bent by phase distortion reads the shared table (0…1 spans it). The bank scales
/// by (velocity amplitude × envelope), the filter synth feeds the filter the scaled read.
template <AUParameterAddress Amount, bool FilterSynth> class SXPhaseDistortionVoiceOscillator {
  public:
    explicit SXPhaseDistortionVoiceOscillator(const SXWaveformTable &table) : table_(table)
    {
        sp_tabread_create(&tabread);
        sp_phasor_create(&phasor);
        sp_pdhalf_create(&pdhalf);
    }
    ~SXPhaseDistortionVoiceOscillator()
    {
        sp_pdhalf_destroy(&pdhalf);
        sp_phasor_destroy(&phasor);
        sp_tabread_destroy(&tabread);
    }

    void start(sp_data *sp) noexcept
    {
        reading_ = sp_tabread_init(sp, tabread, table_.current(), 1) == SP_OK;
        sp_pdhalf_init(sp, pdhalf);
        sp_phasor_init(sp, phasor, 0.0f);
        phasor->freq = 0.0f;
    }
    void take(float frequency, uint8_t velocity) noexcept
    {
        phasor->freq = frequency;
        velocityAmplitude = SXPolysynth::squaredVelocity(velocity);
    }
    float &frequency() noexcept { return phasor->freq; }
    void prepare(const SXPolysynthDSPKernel &kernel) noexcept { pdhalf->amount = kernel.value(Amount); }
    float next(sp_data *sp) noexcept
    {
        float phase = 0.0f, bentPhase = 0.0f, t = 0.0f;
        sp_phasor_compute(sp, phasor, nullptr, &phase);
        sp_pdhalf_compute(sp, pdhalf, &phase, &bentPhase);
        if (reading_) {
            tabread->index = bentPhase;
            sp_tabread_compute(sp, tabread, nullptr, &t);
        }
        return FilterSynth ? velocityAmplitude * t : t;
    }
    float scaled(float amp, float s) const noexcept
    {
        return FilterSynth ? amp * s : (velocityAmplitude * amp) * s;
    }

    float velocityAmplitude = 0.0f;
    sp_tabread *tabread = nullptr;
    sp_phasor *phasor = nullptr;
    sp_pdhalf *pdhalf = nullptr;

  private:
    const SXWaveformTable &table_;
    bool reading_ = false;
};

/// A voice of the family `Base` over one of the oscillators: a note-on takes the frequency
/// and the velocity's amplitude into the oscillator.
template <class Base, class Oscillator> class SXOscillatorVoice : public Base {
  public:
    template <class... Arguments>
    explicit SXOscillatorVoice(SXPolysynthDSPKernel &owner, Arguments &...arguments)
        : Base(owner), osc(arguments...)
    {
    }
    void noteOn(uint8_t note, uint8_t velocity, float frequency) noexcept override
    {
        Base::noteOn(note, velocity, frequency);
        if (velocity != 0) {
            osc.take(frequency, velocity);
        }
    }
    using Base::noteOn;

    Oscillator osc;
};
