/*
 * Drives an engine offline to fill an audio file, then puts the engine's rendering mode back. The
 * outer function checks the duration and records the current mode; the inner one switches the
 * mode, starts the engine and pulls buffers until the file's position reaches the target. The
 * recorded mode is restored on both the normal and the throwing path.
 */
#include "Sonorix/Internals/AVAudioEngine+Sonorix.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A graph that stays busy this many renders in a row is not going to render.
constexpr int kMaximumBusyRenders = 100;
// Beyond any file: keeps the frame arithmetic exact.
constexpr double kMaximumFrames = 9.0e15;

NSError extensionError(const std::string &message)
{
    return NSError("AVAudioEngine ext", 1, {{NSLocalizedDescriptionKey, message}});
}

struct ManualRenderingMode {
    bool enabled;
    AVAudioEngineManualRenderingMode mode;
    AVAudioFormat format;
    AVAudioFrameCount maximumFrameCount;
};

// Stops the engine first, since the manual rendering mode can only be changed on a stopped engine.
void restore(AVAudioEngine &engine, const ManualRenderingMode &previous)
{
    SXTry([&] {
        engine.stop();
        engine.disableManualRenderingMode();
        if (previous.enabled) {
            engine.enableManualRenderingMode(previous.mode, previous.format, previous.maximumFrameCount);
        }
    });
}

void render(AVAudioEngine &engine, AVAudioFile &audioFile, AVAudioFrameCount maximumFrameCount,
            double duration, const std::function<void()> &prerender,
            const std::function<void(double)> &progress)
{
    SXTry([&] {
        if (engine.isRunning()) {
            engine.stop();
        }
        engine.enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                         audioFile.processingFormat(), maximumFrameCount);
        engine.reset();
        engine.start();
    });
    // Made after the mode switch, because the format and the frame limit read here are those of
    // the manual mode.
    const auto buffer =
        AVAudioPCMBuffer::make(engine.manualRenderingFormat(), engine.manualRenderingMaximumFrameCount());
    if (!buffer) {
        throw extensionError("Couldn't create buffer in renderToFile");
    }
    if (prerender) {
        prerender();
    }
    // A position in the file, not a count of new frames: 2 s at 44100 Hz gives 88200, so a file
    // standing at frame 1000 gets 87200 more.
    const auto target =
        static_cast<AVAudioFramePosition>(engine.manualRenderingFormat().sampleRate() * duration);
    int busyRenders = 0;
    while (audioFile.framePosition() < target) {
        // The last pass asks only for what is left: with a capacity of 4096 and a target of 10000,
        // full renders run 4096, 4096 and 1808 frames.
        const auto frames = static_cast<AVAudioFrameCount>(
            std::min<AVAudioFramePosition>(buffer->frameCapacity(), target - audioFile.framePosition()));
        switch (engine.renderOffline(frames, *buffer)) {
        case AVAudioEngineManualRenderingStatus::success:
            busyRenders = 0;
            audioFile.write(*buffer);
            if (progress) {
                progress(std::min(double(audioFile.framePosition()) / double(target), 1.0));
            }
            break;
        case AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext:
            SXLog({"renderToFile cannotDoInCurrentContext"});
            // The file position does not move on this path, so without a limit the loop might
            // never end. A success resets the count.
            if (++busyRenders >= kMaximumBusyRenders) {
                throw extensionError("renderToFile cannotDoInCurrentContext " + std::to_string(busyRenders) +
                                     " times in a row, giving up");
            }
            break;
        case AVAudioEngineManualRenderingStatus::error:
        case AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode:
            throw extensionError("renderToFile render error");
        default:
            throw extensionError("Unknown render result");
        }
    }
}

} // namespace

void renderToFile(AVAudioEngine &engine, AVAudioFile &audioFile, AVAudioFrameCount maximumFrameCount,
                  double duration, const std::function<void()> &prerender,
                  const std::function<void(double)> &progress)
{
    // Negated so that NaN is refused too. A duration of 0 passes: the engine starts and prerender
    // runs, but an empty file gets no frames.
    if (!(duration >= 0.0)) {
        throw extensionError("Seconds needs to be a positive value");
    }
    // The limit lies just under 2^53, up to which a double holds every whole number. An infinite
    // duration also ends here.
    if (!(audioFile.processingFormat().sampleRate() * duration <= kMaximumFrames)) {
        throw extensionError("Duration is too long to render");
    }
    // Must be read before render switches the mode, or restore would put back the offline one.
    const ManualRenderingMode previous{engine.isInManualRenderingMode(), engine.manualRenderingMode(),
                                       engine.manualRenderingFormat(),
                                       engine.manualRenderingMaximumFrameCount()};
    try {
        render(engine, audioFile, maximumFrameCount, duration, prerender, progress);
    } catch (...) {
        try {
            restore(engine, previous);
        } catch (...) {
            // The error that stopped the rendering is the one to report.
        }
        throw;
    }
    restore(engine, previous);
}

void connect(AVAudioEngine &engine, const std::shared_ptr<AVAudioNode> &node1,
             const std::shared_ptr<AVAudioNode> &node2)
{
    engine.connect(node1, node2, SXSettings::audioFormat());
}
