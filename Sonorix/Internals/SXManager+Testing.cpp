/*
 * Runs a node through the manager's engine in one of two ways: rendered offline through an
 * SXTester, or played live for a set time. The offline path checks its length, publishes the
 * tester, makes it the engine's output, switches the engine to manual rendering and then pulls
 * buffers until the engine's sample time reaches the target. The tester sits in a slot with a
 * mutex of its own, so it can still be read after the run.
 */
#include "Sonorix/Internals/SXManager.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"
#include "Sonorix/Internals/Testing/SXTester.hpp"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

struct TesterSlot {
    std::mutex mutex;
    std::shared_ptr<SXTester> tester;
};

TesterSlot &slot()
{
    static TesterSlot shared;
    return shared;
}

[[noreturn]] void refuse(const std::string &reason)
{
    throw NSError(NSOSStatusErrorDomain, kAudio_ParamError, {{NSLocalizedDescriptionKey, reason}});
}

} // namespace

std::shared_ptr<SXTester> SXManager::tester()
{
    std::lock_guard lock(slot().mutex);
    return slot().tester;
}

void SXManager::setTester(std::shared_ptr<SXTester> tester)
{
    std::lock_guard lock(slot().mutex);
    slot().tester = std::move(tester);
}

void SXManager::test(const std::shared_ptr<SXNode> &node, double duration,
                     const std::function<void()> &afterStart)
{
    // Half a second at 44100 Hz gives 22050 frames. NaN and infinity fail isfinite, and a huge
    // product would overflow the integer conversion below.
    const double frames = std::trunc(SXSettings::audioFormat().sampleRate() * duration);
    // The tester counts values in 32 bits.
    if (!std::isfinite(frames) || frames < 0 || frames > 2147483647.0) {
        refuse("Test duration out of range: " + Foundation::describe(duration));
    }
    const auto target = int64_t(frames);

    auto tester = SXTester::make(node, target);
    setTester(tester);
    if (!tester->internalAU) {
        // Rendering without the tester's unit would "pass" with an empty fingerprint.
        refuse("The tester's audio unit could not be instantiated");
    }
    setOutput(tester);

    SXTry([] {
        // The mode is set before start() because AVAudioEngine does not accept the switch while
        // running; 4096 becomes the most frames one render call may ask for, and so the buffer
        // size used below.
        engine()->reset();
        engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                            SXSettings::audioFormat(), 4096);
        engine()->start();
    });
    if (afterStart) {
        afterStart();
    }
    tester->start();

    auto buffer = AVAudioPCMBuffer::make(engine()->manualRenderingFormat(),
                                         engine()->manualRenderingMaximumFrameCount());
    if (!buffer) {
        refuse("No buffer for offline rendering");
    }
    // With passes of 4096 frames, a target of 22050 takes six; a target of 0 renders nothing.
    while (engine()->manualRenderingSampleTime() < target) {
        switch (engine()->renderOffline(buffer->frameCapacity(), *buffer)) {
        case AVAudioEngineManualRenderingStatus::success:
        case AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode:
        case AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext:
            break;
        case AVAudioEngineManualRenderingStatus::error:
            refuse("render failed");
        default:
            refuse("Unknown render result");
        }
    }
    tester->stop();
}

void SXManager::auditionTest(const std::shared_ptr<SXNode> &node, double duration)
{
    // 1.5 seconds becomes 1500000; the upper bound, about 71 minutes, keeps the cast to uint32_t
    // below in range.
    const double microseconds = std::trunc(duration * 1000000.0);
    if (!std::isfinite(microseconds) || microseconds < 0 || microseconds > 4294967295.0) {
        refuse("Audition duration out of range: " + Foundation::describe(duration));
    }
    setOutput(node);
    start();
    if (auto toggleable = std::dynamic_pointer_cast<SXToggleable>(node)) {
        toggleable->play();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(uint32_t(microseconds)));
    stop();
    start();
}
