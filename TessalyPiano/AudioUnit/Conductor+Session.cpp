// The conductor around the audio session: interruptions, route changes, sleep and wake.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

namespace {

// The manager's and the session's failures are not the handlers' to report.
template <class Work> void ignoringErrors(Work work)
{
    try {
        work();
    } catch (...) {
    }
}

std::string describe(const PropertyList::Dictionary &info)
{
    std::string text = "[";
    for (const auto &[key, value] : info) {
        // Lists the keys without their values, as in "[a, b]". A size above 1 means that a key
        // already follows the bracket, so a comma is needed.
        text += (text.size() > 1 ? ", " : "") + key;
    }
    return text + "]";
}

std::optional<std::uint64_t> unsignedValue(const PropertyList::Dictionary &info, const std::string &key)
{
    const auto found = info.find(key);
    if (found == info.end()) {
        return std::nullopt;
    }
    const auto integer = found->second.integer();
    // Rejects negative numbers, which would wrap to huge unsigned values, and values whose stored
    // kind is not integer even if they convert to one.
    if (!integer || *integer < 0 || found->second.kind() != PropertyList::Kind::integer) {
        return std::nullopt;
    }
    return std::uint64_t(*integer);
}

} // namespace

void Conductor::handleInterruption(const Notification &notification)
{
    const auto type = unsignedValue(notification.userInfo, AVAudioSessionInterruptionTypeKey);
    if (!type) {
        debugPrint("Got an interruption but non-standard info " + describe(notification.userInfo));
        return;
    }
    // In AVAudioSession, 1 means that an interruption began and 0 that it ended.
    if (*type == 1) {
        // The stop is attempted before the post, and its failure is swallowed, so listeners hear
        // of the interruption either way.
        ignoringErrors([] { SXManager::stop(); });
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::audioInterruptionBegan,
                                                      shared_from_this());
        debugPrint("interrup began");
    } else if (*type == 0) {
        ignoringErrors([] { SXManager::start(); });
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::audioInterruptionEnded,
                                                      shared_from_this());
        debugPrint("interrup ended");
    } else {
        debugPrint("type : " + std::to_string(*type));
    }
}

void Conductor::handleRouteChange(const Notification &notification)
{
    // An engine configuration change carries no route-change reason, so it has to leave before the
    // reason is looked up.
    if (notification.name == AVAudioEngineConfigurationChangeNotification) {
        debugPrint("Got a AVAudioEngineConfigurationChange - add a reset() here?");
        return;
    }
    const auto reason = unsignedValue(notification.userInfo, AVAudioSessionRouteChangeReasonKey);
    if (!reason) {
        debugPrint("Got a ROUTE CHANGE but non-standard info " + notification.name + " " +
                   describe(notification.userInfo));
        return;
    }
    // Reasons 1 and 2 are a new device becoming available and the old one becoming unavailable.
    // The engine is restarted for these two; other reasons are just announced below.
    if (*reason == 1 || *reason == 2) {
        // Wrapped separately, so a failed stop does not prevent the start.
        ignoringErrors([] { SXManager::stop(); });
        ignoringErrors([] { SXManager::start(); });
    }
    LocalNotificationCenter::shared().center.post(TessalyPianoNotification::audioRouteChange, shared_from_this());
}

void Conductor::sleepIfNeeded()
{
    if (backgroundAudioEnabled.load()) {
        return;
    }
    // The engine stops first because iOS reports an error when a session is deactivated while its
    // audio is still running.
    ignoringErrors([] { SXManager::stop(); });
    ignoringErrors([] { AVAudioSession::sharedInstance().setActive(false, 0); });
    // Set even if a step above failed, so that wakeIfNeeded will try to bring everything back.
    isSleeping = true;
}

void Conductor::wakeIfNeeded()
{
    // Nothing to undo unless sleepIfNeeded went through; with background audio enabled it returns
    // early and leaves the flag alone.
    if (!isSleeping) {
        return;
    }
    ignoringErrors([] { SXManager::start(); });
    ignoringErrors([] { SXSettings::setSession(SXSettings::SessionCategory(2), std::uint64_t(0)); });
    ignoringErrors([] { AVAudioSession::sharedInstance().setActive(true, 0); });
    // Cleared whatever the outcome of the steps, so a second call does nothing until the next
    // sleep.
    isSleeping = false;
}
