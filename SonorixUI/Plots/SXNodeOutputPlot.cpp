/*
 * Plots audio by installing a tap on bus 0 of a node and passing the tail of each delivered buffer
 * to a sink shared with the plot. makeOn and connect lead to setupNode, which installs the block
 * from makeTapBlock unless the connected flag is already set. pause clears that flag and resume
 * runs setupNode again, so node changes and notifications are both a pause followed by a resume.
 * The buffer size lives in a shared atomic, which lets the tap block read it without touching the
 * plot. The rolling and waveform variants differ in their node and appearance, not in how they
 * tap.
 */
#include "SonorixUI/Plots/SXNodeOutputPlot.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <algorithm>
#include <limits>

SXTappedSamples SXTappedSamples::of(const AVAudioPCMBuffer &buffer, std::uint32_t wanted)
{
    float *const *channels = buffer.floatChannelData();
    if (!channels || !channels[0]) {
        return {};
    }
    const std::uint32_t delivered = std::min(buffer.frameLength(), buffer.frameCapacity());
    const std::uint32_t count = std::min(wanted, delivered);
    // The newest frames are at the end: with 4410 delivered and 1024 wanted, the result starts at
    // frame 3386. The pointer leads into the buffer, so it must not outlive it.
    return {channels[0] + (delivered - count), count};
}

namespace {

void plotRolling(PlotView &plot, const UIColor &background)
{
    plot.setDisplayMode(PlotDisplayMode::rolling);
    plot.setBackgroundColor(background);
    plot.setWaveformColor(UIColor::green());
    plot.setFill(true);
    plot.setMirror(true);
    plot.setCenterYAxis(true);
}

std::shared_ptr<UIView> contained(const std::shared_ptr<UIView> &plot)
{
    // The container takes over the plot's frame while the plot keeps its own, so the plot fills it
    // only when its origin is (0, 0), as in both callers here; another origin would count twice.
    auto container = UIView::make(plot->frame());
    container->addSubview(plot);
    return container;
}

} // namespace

std::shared_ptr<SXNodeOutputPlot> SXNodeOutputPlot::make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                                         std::int64_t bufferSize)
{
    return makeOn<SXNodeOutputPlot>(std::move(input), frame, bufferSize);
}

void SXNodeOutputPlot::showBuffers()
{
    setDisplayMode(PlotDisplayMode::buffer);
    setBackgroundColor(UIColor::white());
    setCenterYAxis(true);
}

void SXNodeOutputPlot::initWithCoder(const NSCoder &coder)
{
    PlotView::initWithCoder(coder);
    auto output = SXManager::output();
    setupNode(output);
    node_ = output;
    observeNotifications();
}

SXNodeOutputPlot::~SXNodeOutputPlot()
{
    for (const auto &token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    // Checked apart from the connected flag, which says nothing of whether a node exists:
    // setupNode sets it even for a null node.
    if (inEngine(node_)) {
        node_->avAudioUnitOrNode()->removeTapOnBus(0);
    }
}

void SXNodeOutputPlot::setBufferSize(std::int64_t size)
{
    // Clamped before the narrowing cast, which would otherwise wrap: -1 is stored as 0, not as
    // 4,294,967,295.
    bufferSize_->store(static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::uint32_t>::max())));
}

void SXNodeOutputPlot::connect(std::shared_ptr<SXNode> input, std::int64_t bufferSize)
{
    setBufferSize(bufferSize);
    // Has to precede the move below, which empties input. setupNode works from its argument, so
    // node_ need not be set yet.
    setupNode(input);
    node_ = std::move(input);
    observeNotifications();
}

void SXNodeOutputPlot::observeNotifications()
{
    // Weak, because the notification center holds the closure and a strong pointer there would
    // keep the plot from ever being destroyed.
    std::weak_ptr<SXNodeOutputPlot> weak = std::static_pointer_cast<SXNodeOutputPlot>(shared_from_this());
    for (const char *name : {"IAAConnected", "IAADisconnected"}) {
        observers_.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [weak](const Notification &) {
            if (auto plot = weak.lock()) {
                plot->reconnect();
            }
        }));
    }
}

bool SXNodeOutputPlot::inEngine(const std::shared_ptr<SXNode> &node)
{
    if (!node) {
        return false;
    }
    auto audioNode = node->avAudioUnitOrNode();
    return audioNode && audioNode->engine();
}

AVAudioNodeTapBlock SXNodeOutputPlot::makeTapBlock()
{
    return [sink = sampleSink(), size = sharedBufferSize()](const std::shared_ptr<AVAudioPCMBuffer> &buffer,
                                                            const AVAudioTime &) {
        if (!sink->isPlotAlive()) {
            SXLog({"Unable to create strong reference to self"});
            return;
        }
        if (!buffer) {
            return;
        }
        // The size is loaded per delivery, so a call to setBufferSize takes effect on the next
        // buffer without a new tap.
        const SXTappedSamples tapped = SXTappedSamples::of(*buffer, size->load());
        if (tapped.samples && !sink->update(tapped.samples, tapped.count)) {
            SXLog({"Unable to create strong reference to self"});
        }
    };
}

void SXNodeOutputPlot::setupNode(const std::shared_ptr<SXNode> &node)
{
    if (!isConnected() && node) {
        if (auto audioNode = node->avAudioUnitOrNode()) {
            // A bus takes one tap at a time. An expired leftTapped_ locks to null, which never
            // equals audioNode here, so nothing is removed in that case.
            if (leftTapped_.lock() == audioNode) {
                audioNode->removeTapOnBus(0);
            }
            leftTapped_.reset();
            audioNode->installTapOnBus(0, bufferSize(), std::nullopt, makeTapBlock());
        }
    }
    // Since this is set for a null node too, a later setupNode with a real node taps nothing until
    // pause has cleared the flag.
    setIsConnected(true);
}

void SXNodeOutputPlot::pause()
{
    if (!isConnected()) {
        return;
    }
    if (inEngine(node_)) {
        node_->avAudioUnitOrNode()->removeTapOnBus(0);
    } else if (node_) {
        // The tap stays on a node outside an engine; remembering the node lets setupNode remove
        // that tap before it installs another.
        leftTapped_ = node_->avAudioUnitOrNode();
    }
    setIsConnected(false);
}

void SXNodeOutputPlot::resume()
{
    setupNode(node_);
}

void SXNodeOutputPlot::reconnect()
{
    pause();
    resume();
}

void SXNodeOutputPlot::setNode(std::shared_ptr<SXNode> node)
{
    // pause finds the tap to remove through node_, so it must run before node_ is replaced.
    pause();
    node_ = std::move(node);
    resume();
}

std::shared_ptr<SXRollingOutputPlot> SXRollingOutputPlot::make(const CGRect &frame, std::int64_t bufferSize)
{
    auto plot = makeOn<SXRollingOutputPlot>(SXManager::output(), frame, 1024);
    // The tap was already requested at 1024 frames; this changes how many of them are drawn. With
    // 256, the last 256 frames of a 1024-frame delivery appear, and the next reconnect requests
    // 256.
    plot->setBufferSize(bufferSize);
    // Follows makeOn, whose showBuffers would otherwise put the plot back into buffer display.
    plotRolling(*plot, UIColor::white());
    return plot;
}

void SXRollingOutputPlot::initWithCoder(const NSCoder &coder)
{
    SXNodeOutputPlot::initWithCoder(coder);
    plotRolling(*this, UIColor::black());
}

std::shared_ptr<UIView> SXRollingOutputPlot::createView(CGFloat width, CGFloat height)
{
    auto plot = make(CGRect::make(0, 0, width, height), 1024);
    // Repeated for the black background, as make leaves it white.
    plotRolling(*plot, UIColor::black());
    return contained(plot);
}

std::shared_ptr<SXOutputWaveformPlot> SXOutputWaveformPlot::make(std::shared_ptr<SXNode> input, const CGRect &frame,
                                                                 std::int64_t bufferSize)
{
    return makeOn<SXOutputWaveformPlot>(std::move(input), frame, bufferSize);
}

std::shared_ptr<UIView> SXOutputWaveformPlot::createView(CGFloat width, CGFloat height)
{
    auto plot = make(SXManager::output(), CGRect::make(0, 0, width, height), 1024);
    plot->setDisplayMode(PlotDisplayMode::buffer);
    // The one setting here that differs from what make has already applied.
    plot->setBackgroundColor(UIColor::clear());
    plot->setCenterYAxis(true);
    return contained(plot);
}
