/*
 * Creates an audio unit from its description and hands it on only once it belongs to the manager's
 * engine, so the callback can connect it straight away.
 */
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"

std::optional<NSError> instantiateAudioUnit(const AudioComponentDescription &description,
                                            const std::function<void(std::shared_ptr<AVAudioUnit>)> &callback)
{
    std::optional<NSError> failure;
    AVAudioUnit::instantiate(
        description, kAudioComponentInstantiation_Default,
        [&](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError> error) {
            if (!unit) {
                // A missing unit counts as a failure even without an error, so the returned value
                // is then still set.
                failure = error ? *error : NSError(NSOSStatusErrorDomain, kAudioUnitErr_FailedInitialization);
                SXLog({"Could not instantiate audio unit:", failure->localizedDescription()});
                return;
            }
            SXManager::engine()->attach(unit);
            callback(std::move(unit));
        });
    return failure;
}
