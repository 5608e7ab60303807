/*
 * Connects the node to its analysis unit: settings are stored here and passed down, and levels are
 * read back from the unit on request. Calls made without a unit still keep the settings and report
 * zero levels.
 */
#include "Sonorix/Nodes/Analysis/SXAmplitudeTracker.hpp"

#include "Sonorix/Internals/SXLog.hpp"

std::optional<AmplitudeTrackingMode> amplitudeTrackingMode(int32_t rawValue) noexcept
{
    switch (rawValue) {
    case int32_t(AmplitudeTrackingMode::rms):
    case int32_t(AmplitudeTrackingMode::maxRMS):
    case int32_t(AmplitudeTrackingMode::peak):
        return AmplitudeTrackingMode(rawValue);
    default:
        return std::nullopt;
    }
}

void SXAmplitudeTracker::construct(const std::shared_ptr<SXNode> &input, double halfPowerPoint, double threshold,
                                   ThresholdCallback thresholdCallback)
{
    // Stored before instantiate, because the setup closure reads threshold_ from the node.
    threshold_ = threshold;
    mode_ = AmplitudeTrackingMode::rms;
    instantiate(std::dynamic_pointer_cast<SXAmplitudeTracker>(shared_from_this()), input,
                [halfPowerPoint, callback = std::move(thresholdCallback)](SXAmplitudeTracker &node) {
                    if (!node.internalAU) {
                        return;
                    }
                    node.internalAU->setThresholdCallback([callback](bool above) {
                        // An empty callback is tested here, so the unit can hold this closure
                        // whether or not the caller gave one.
                        if (callback) {
                            callback(above);
                        }
                    });
                    node.internalAU->setHalfPowerPoint(float(halfPowerPoint));
                    node.internalAU->setThreshold(float(node.threshold_));
                });
}

SXAmplitudeTracker::~SXAmplitudeTracker()
{
    SXLog({"* SXAmplitudeTracker"});
}

double SXAmplitudeTracker::leftAmplitude() const
{
    return internalAU ? double(internalAU->leftAmplitude()) : 0.0;
}

double SXAmplitudeTracker::rightAmplitude() const
{
    return internalAU ? double(internalAU->rightAmplitude()) : 0.0;
}

double SXAmplitudeTracker::amplitude() const
{
    // Both channels always count: 0.5 on the left and silence on the right give 0.25.
    return (leftAmplitude() + rightAmplitude()) * 0.5;
}

void SXAmplitudeTracker::setThreshold(double value)
{
    if (internalAU) {
        // The unit gets a float, while threshold() returns the double exactly as given.
        internalAU->setThreshold(float(value));
    }
    threshold_ = value;
}

void SXAmplitudeTracker::setMode(AmplitudeTrackingMode mode)
{
    mode_ = mode;
    if (internalAU) {
        internalAU->setMode(int32_t(mode));
    }
}
