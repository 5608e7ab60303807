/*
 * Starts and stops the manager's engine together with the audio session, and restarts the engine
 * after route or configuration changes. start registers the two change handlers and stop removes
 * them. The shouldBeRunning flag links the two sides: start sets it, stop and shutdown clear it,
 * and the handlers restart the engine only while it is set and the engine is not running.
 */
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/Foundation/ApplicationState.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXManagerState.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <optional>
#include <string>

namespace {

void observeChanges()
{
    auto &center = NotificationCenter::defaultCenter();
    const void *observer = SXManagerState::observer();
    // Removing the old registration first keeps repeated calls to start from adding a second
    // handler, which would run twice per change.
    center.removeObserver(observer, AVAudioSessionRouteChangeNotification);
    center.addObserver(observer, AVAudioSessionRouteChangeNotification, nullptr,
                       [](const Notification &n) { SXManager::restartEngineAfterRouteChange(n); });
    center.removeObserver(observer, AVAudioEngineConfigurationChangeNotification);
    center.addObserver(observer, AVAudioEngineConfigurationChangeNotification, nullptr,
                       [](const Notification &n) { SXManager::restartEngineAfterConfigurationChange(n); });
}

void stopObservingChanges()
{
    auto &center = NotificationCenter::defaultCenter();
    const void *observer = SXManagerState::observer();
    center.removeObserver(observer, AVAudioSessionRouteChangeNotification);
    center.removeObserver(observer, AVAudioEngineConfigurationChangeNotification);
}

// Runs the work at once when already on the main thread; otherwise it is queued, and this function
// returns before the work is done.
void onMainThread(std::function<void()> work)
{
    if (Thread::isMainThread()) {
        work();
    } else {
        DispatchQueue::main().async(std::move(work));
    }
}

// Restarting is allowed while the app is active, or in any state when the settings declare
// background audio.
bool restartAllowed()
{
    return UIApplication::shared().applicationState() == UIApplicationState::active ||
           SXSettings::appSupportsBackgroundAudio();
}

// The platform may raise as well as throw here; neither may escape the main queue.
// Gives the failure's text, or none when the engine started.
std::optional<std::string> startForRestart(const std::shared_ptr<AVAudioEngine> &engine)
{
    try {
        SXTry([&] { engine->start(); });
        return std::nullopt;
    } catch (const std::exception &error) {
        return std::string(error.what());
    }
}

} // namespace

void SXManager::start()
{
    // A missing output is only logged; the start goes on.
    if (!output()) {
        SXLog({"No output node has been set yet, no processing will happen."});
    }
    SXTry([] { engine()->prepare(); });
    // The category is set and the session activated before the engine starts, so that the engine
    // starts on the configured session. An app that manages the session itself turns both steps
    // off.
    if (!SXSettings::disableAVAudioSessionCategoryManagement()) {
        SXSettings::setSession(SXSettings::computedSessionCategory(), SXSettings::computedSessionOptions());
        AVAudioSession::sharedInstance().setActive(true);
    }
    observeChanges();
    SXTry([] {
        engine()->start();
        if (SXSettings::notificationsEnabled()) {
            NotificationCenter::defaultCenter().post(SXEngineStarted);
        }
    });
    // Set last, so a start that throws leaves the flag as it was.
    setShouldBeRunning(true);
}

void SXManager::stop()
{
    SXTry([] { engine()->stop(); });
    // The flag is cleared and the handlers are removed before the session is deactivated.
    // Deactivation can throw, and the manager must by then count as stopped, or a later change
    // could restart the engine.
    setShouldBeRunning(false);
    stopObservingChanges();
    if (!SXSettings::disableAudioSessionDeactivationOnStop()) {
        try {
            AVAudioSession::sharedInstance().setActive(false);
        } catch (const NSError &error) {
            SXLog({"couldn't stop session " + error.description()});
            throw;
        }
    }
}

// Replaces the engine with a new one instead of stopping the old one, and drops the output and
// final mixer, which belonged to the old graph.
void SXManager::shutdown()
{
    setEngine(AVAudioEngine::make());
    setFinalMixer(nullptr);
    setOutput(nullptr);
    setShouldBeRunning(false);
}

void SXManager::updateSessionCategoryAndOptions()
{
    if (!SXSettings::disableAVAudioSessionCategoryManagement()) {
        SXSettings::setSession(SXSettings::computedSessionCategory(), SXSettings::computedSessionOptions());
    }
}

void SXManager::restartEngineAfterConfigurationChange(const Notification &notification)
{
    // The notification is copied because the work may run after the caller has returned. The
    // engine and the flag are read inside the work, so a stop made in the meantime is respected.
    onMainThread([notification] {
        const auto engine = SXManager::engine();
        // Other engines in the process may send this notification too; only the manager's current
        // engine counts.
        if (notification.object.get() != engine.get() || !SXSettings::enableCategoryChangeHandling() ||
            engine->isRunning() || !shouldBeRunning()) {
            return;
        }
        if (!restartAllowed()) {
            SXLog({"engine not restarted after configuration change since app was not active and does not support "
                   "background audio"});
            return;
        }
        if (const auto failure = startForRestart(engine)) {
            SXLog({"error restarting engine after configuration change:", *failure});
        } else if (SXSettings::notificationsEnabled()) {
            NotificationCenter::defaultCenter().post(SXEngineRestartedAfterConfigurationChange, nullptr,
                                                     notification.userInfo);
        }
    });
}

void SXManager::restartEngineAfterRouteChange(const Notification &notification)
{
    onMainThread([notification] {
        const auto engine = SXManager::engine();
        // The sender is not compared here, since a route change comes from the audio session and
        // not from an engine.
        if (!SXSettings::enableRouteChangeHandling() || !shouldBeRunning() || engine->isRunning()) {
            return;
        }
        if (!restartAllowed()) {
            SXLog({"engine not restarted after route change since app was not active and does not support background "
                   "audio"});
            return;
        }
        // A value here means failure: startForRestart returns the error's text, and nullopt once
        // the engine has started.
        if (startForRestart(engine)) {
            SXLog({"error restarting engine after route change"});
        } else if (SXSettings::notificationsEnabled()) {
            NotificationCenter::defaultCenter().post(SXEngineRestartedAfterRouteChange, nullptr,
                                                     notification.userInfo);
        }
    });
}
