/*
 * Manages the lifetime of the ladder and the two extra envelopes that a filter voice owns.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

SXFilterSynthDSPKernel::NoteState::NoteState(SXPolysynthDSPKernel &owner) : Voice(owner)
{
    sp_moogladder_create(&filter);
    sp_adsr_create(&filterAdsr);
    sp_adsr_create(&pitchAdsr);
}

SXFilterSynthDSPKernel::NoteState::~NoteState()
{
    sp_moogladder_destroy(&filter);
    sp_adsr_destroy(&filterAdsr);
    sp_adsr_destroy(&pitchAdsr);
}

void SXFilterSynthDSPKernel::NoteState::clear() noexcept
{
    // The base puts the voice in its off stage, so the next note runs init() again.
    Voice::clear();
    filterEnv = 0.0f;
}
