/*
 * Keeps the process's engine and its output chain in SXManagerState, and creates the engine, the
 * MIDI manager and the device rate reading the first time each is wanted. Assigning an output
 * configures the audio session, finds or makes a final mixer, hands it the nodes that were waiting
 * for one, and connects it to the engine's output node; starting with periodic functions relies on
 * that mixer being there. The creation mutex is not recursive, so a function that holds it must
 * not call another that takes it.
 */
#include "Sonorix/Internals/SXManager.hpp"

#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXManagerState.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXPeriodicFunction.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"

SXManagerState &SXManagerState::shared()
{
    static SXManagerState state;
    return state;
}

const void *SXManagerState::observer()
{
    // Only the address matters: it is unique and stays the same for the whole process, which is
    // what an observer identity needs.
    static const char manager = 0;
    return &manager;
}

namespace {
std::shared_ptr<AVAudioEngine> currentEngine()
{
    auto &state = SXManagerState::shared();
    const std::lock_guard lock(state.creation);
    if (!state.engine) {
        state.engine = AVAudioEngine::make();
    }
    return state.engine;
}
} // namespace

std::shared_ptr<AVAudioEngine> SXManager::engine()
{
    // currentEngine() has released the creation mutex by the time it returns, so
    // deviceSampleRate() can take it again; that call is made only to get the rate recorded.
    auto engine = currentEngine();
    if (SXSettings::audioInputEnabled()) {
        engine->inputNode();
    }
    deviceSampleRate();
    return engine;
}

void SXManager::setEngine(std::shared_ptr<AVAudioEngine> engine)
{
    currentEngine();
    auto &state = SXManagerState::shared();
    const std::lock_guard lock(state.creation);
    state.engine = std::move(engine);
}

double SXManager::deviceSampleRate()
{
    auto &state = SXManagerState::shared();
    const std::lock_guard lock(state.creation);
    // The session is asked once; while a value is held, later calls return it even if the
    // session's rate has changed.
    if (!state.deviceSampleRate) {
        state.deviceSampleRate = AVAudioSession::sharedInstance().sampleRate();
    }
    return *state.deviceSampleRate;
}

std::shared_ptr<SXMIDI> SXManager::midi()
{
    auto &state = SXManagerState::shared();
    const std::lock_guard lock(state.creation);
    if (!state.midi) {
        state.midi = SXMIDI::make();
    }
    return state.midi;
}

AVAudioFormat SXManager::format()
{
    return SXSettings::audioFormat();
}

bool SXManager::shouldBeRunning()
{
    return SXManagerState::shared().shouldBeRunning;
}

void SXManager::setShouldBeRunning(bool value)
{
    SXManagerState::shared().shouldBeRunning = value;
}

// Output and final mixer ----------------------------------------------------------------------

std::shared_ptr<SXNode> SXManager::output()
{
    return SXManagerState::shared().output;
}

void SXManager::setOutput(std::shared_ptr<SXNode> node)
{
    SXManagerState::shared().output = node;
    if (!SXSettings::disableAVAudioSessionCategoryManagement()) {
        // A session that refuses the category does not stop the output from being assigned: the
        // NSError is logged and the wiring goes on.
        try {
            SXSettings::setSession(SXSettings::computedSessionCategory(), SXSettings::computedSessionOptions());
        } catch (const NSError &error) {
            SXLog({"Could not set session category: " + error.description()});
        }
    }
    // A null node fails the cast too and gets a new mixer, fed only by nodes that were waiting in
    // internalConnections.
    auto mixer = std::dynamic_pointer_cast<SXMixer>(node);
    if (!mixer) {
        mixer = std::make_shared<SXMixer>();
        if (node) {
            node >> mixer;
        }
    }
    setFinalMixer(mixer);
    const auto engine = SXManager::engine();
    engine->connect(mixer->avAudioNode(), engine->outputNode(), SXSettings::audioFormat());
}

std::shared_ptr<SXMixer> SXManager::finalMixer()
{
    return SXManagerState::shared().finalMixer;
}

void SXManager::setFinalMixer(std::shared_ptr<SXMixer> mixer)
{
    auto &state = SXManagerState::shared();
    state.finalMixer = mixer;
    // Clearing the mixer leaves the waiting nodes queued for the next one.
    if (!mixer) {
        return;
    }
    for (const auto &node : state.internalConnections) {
        node->connect(mixer, mixer->nextInput()->bus);
    }
    state.internalConnections.clear();
}

std::vector<std::shared_ptr<SXNode>> SXManager::internalConnections()
{
    return SXManagerState::shared().internalConnections;
}

void SXManager::setInternalConnections(std::vector<std::shared_ptr<SXNode>> nodes)
{
    SXManagerState::shared().internalConnections = std::move(nodes);
}

void SXManager::start(const std::vector<std::shared_ptr<SXPeriodicFunction>> &periodicFunctions)
{
    const auto mixer = finalMixer();
    if (!mixer) {
        SXLog({"No output has been assigned yet."});
        return;
    }
    for (const auto &function : periodicFunctions) {
        function->connect(mixer, mixer->nextInput()->bus);
    }
    start();
}

void SXManager::disconnectAllInputs()
{
    if (const auto mixer = finalMixer()) {
        engine()->disconnectNodeInput(mixer->avAudioNode());
    }
}
