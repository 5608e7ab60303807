#pragma once

#include "Platform/AVFoundation/AVAudioConnectionPoint.hpp"
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SXDevice;
class SXMIDI;
class SXMixer;
class SXNode;
class SXPeriodicFunction;
class SXTester;

// Owns the process's one engine and what surrounds it: the node whose signal leaves it, the
// final mixer wired to its output node, the shared MIDI manager, and its life cycle with the
// restarts after route and configuration changes. Every member is static.
class SXManager {
  public:
    SXManager() = delete;

    // Notification names, posted on the default center with no object.
    inline static const std::string SXEngineStarted = std::string(SXReverseDNSPrefix) + ".engineStarted";
    inline static const std::string SXEngineRestartedAfterRouteChange =
        std::string(SXReverseDNSPrefix) + ".enginerestartedafterroutechange";
    inline static const std::string SXEngineRestartedAfterConfigurationChange =
        std::string(SXReverseDNSPrefix) + ".enginerestartedafterconfigurationchange";

    /// Created on first use. When audio input is enabled, reading it first creates the input node.
    static std::shared_ptr<AVAudioEngine> engine();
    /// Replaces the engine; nothing is stopped, detached or reconnected.
    static void setEngine(std::shared_ptr<AVAudioEngine> engine);
    /// The audio session's rate, recorded on first use of the engine or of this.
    static double deviceSampleRate();
    static std::shared_ptr<SXMIDI> midi();
    /// Always `SXSettings::audioFormat()`.
    static AVAudioFormat format();

    static bool shouldBeRunning();
    static void setShouldBeRunning(bool value);

    // Life cycle.
    static void start();
    static void stop();
    /// A new engine, a new empty final mixer on it; the old engine is dropped running or not.
    static void shutdown();
    static void updateSessionCategoryAndOptions();
    /// Observer entries; the work runs on the main queue.
    static void restartEngineAfterRouteChange(const Notification &notification);
    static void restartEngineAfterConfigurationChange(const Notification &notification);

    // Output and final mixer.
    static std::shared_ptr<SXNode> output();
    /// Installs a final mixer: the node itself when it is a mixer, else a new one it feeds.
    static void setOutput(std::shared_ptr<SXNode> node);
    static std::shared_ptr<SXMixer> finalMixer();
    /// Feeds a present mixer the nodes waiting in `internalConnections()`.
    static void setFinalMixer(std::shared_ptr<SXMixer> mixer);
    static std::vector<std::shared_ptr<SXNode>> internalConnections();
    static void setInternalConnections(std::vector<std::shared_ptr<SXNode>> nodes);
    /// Connects each function into the final mixer, then starts; without a final mixer, nothing.
    static void start(const std::vector<std::shared_ptr<SXPeriodicFunction>> &periodicFunctions);
    static void disconnectAllInputs();

    // Connections, with the safe-connection rules.
    static void detach(const std::vector<std::shared_ptr<AVAudioNode>> &nodes);
    static void connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                        const std::optional<AVAudioFormat> &format);
    static void connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                        AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat> &format);
    static void connect(const std::shared_ptr<AVAudioNode> &source, const std::vector<AVAudioConnectionPoint> &points,
                        AVAudioNodeBus fromBus, const std::optional<AVAudioFormat> &format);
    /// `renderToFile` (AVAudioEngine+Sonorix.hpp) on `engine()`.
    static void renderToFile(AVAudioFile &audioFile, AVAudioFrameCount maximumFrameCount, double duration,
                             const std::function<void()> &prerender = {},
                             const std::function<void(double)> &progress = {});

    /// Logs one line per connection of every node that feeds the engine's output.
    static void printConnections();

    static void safeAttach(const std::vector<std::shared_ptr<AVAudioNode>> &nodes);
    /// While running, a mixer source without input gets a stand-in input for the connection.
    static std::shared_ptr<AVAudioNode> connectPlaceholderToEmptyMixer(const std::shared_ptr<AVAudioNode> &node);
    /// While running, grows destination mixers to the requested buses with stand-in inputs.
    static void growMixerInputs(const std::vector<AVAudioConnectionPoint> &points);

    // Devices (SXManager+Devices.cpp), read from the audio session on every call.
    /// One device per data source of a port that lists some, else one per port; none when
    /// the session reports no list (an empty list gives an empty list).
    static std::optional<std::vector<std::shared_ptr<SXDevice>>> inputDevices();
    /// The current route's outputs; none when the route has no outputs.
    static std::optional<std::vector<std::shared_ptr<SXDevice>>> outputDevices();
    /// The preferred input, else the route's first input.
    static std::shared_ptr<SXDevice> inputDevice();
    /// The route's first output.
    static std::shared_ptr<SXDevice> outputDevice();
    /// Makes the device's port the preferred input, and its data source the input's. Throws
    /// `SXError::DeviceNotFound` when no available input has its name, or the session's error.
    static void setInputDevice(const SXDevice &device);
    /// Succeeds only for an output of the current route (routing follows the session, so
    /// nothing changes); any other device throws `SXError::DeviceNotFound`.
    static void setOutputDevice(const SXDevice &device);

    // Test harness (SXManager+Testing.cpp).
    /// The tester of the latest `test` run.
    static std::shared_ptr<SXTester> tester();
    static void setTester(std::shared_ptr<SXTester> tester);
    /// Renders the graph offline, as fast as it goes, through a tester after the node that
    /// fingerprints sample rate × duration values; `afterStart` runs once the engine has
    /// started. The fingerprint is then `tester()->MD5()`; the engine stays started in manual
    /// rendering mode. Throws the errors of engine setup and rendering.
    static void test(const std::shared_ptr<SXNode> &node, double duration, const std::function<void()> &afterStart);
    /// Plays the node live for the duration (blocking the caller), then restarts the engine.
    static void auditionTest(const std::shared_ptr<SXNode> &node, double duration);
};
