/*
 * Ties a panel's controls to the instrument's parameters in both directions. A turned control
 * writes to its parameter through the callback set in viewWillAppear. In return, the conductor's
 * notifications go through receivedNotif, which checks them on the posting thread and queues
 * updateControl on the main queue. Observers are added in viewDidAppear and dropped in
 * viewWillDisappear. A subclass supplies parameterControls and has to bind the parameters before
 * calling this viewWillAppear, or the refresh finds nothing to show.
 */
#include "TessalyPiano/Panels/ControlPanel.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoParameter.hpp"
#include "TessalyPiano/Controls/MIDIKnob.hpp"
#include "TessalyPiano/Controls/ToggleSwitchKestrin.hpp"

ControlPanel::~ControlPanel()
{
    // Covers a panel destroyed without viewWillDisappear; after a normal disappearance the list is
    // already empty.
    removeParameterObservers();
}

void ControlPanel::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    for (const auto &control : parameterControls()) {
        // The control stores this callback, so a strong pointer to itself would keep it alive for
        // good.
        std::weak_ptr<ParameterController> weak = control;
        control->setCallback([weak](double v) {
            if (auto c = weak.lock()) {
                // The parameter is looked up at the time of the turn, so a later rebinding takes
                // effect by itself; an unbound control does nothing.
                if (auto parameter = c->parameter()) {
                    parameter->param->setValue(float(v));
                }
            }
        });
    }
    refreshControls();
}

void ControlPanel::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // On the first appearance the knobs also record the current value as presetKnobValue; later
    // appearances leave that record alone.
    if (!isLoaded) {
        refreshControls();
        for (const auto &control : parameterControls()) {
            if (auto parameter = control->parameter()) {
                if (auto knob = std::dynamic_pointer_cast<Knob>(control)) {
                    knob->presetKnobValue = CGFloat(double(parameter->param->value()));
                }
            }
        }
    }
    isLoaded = true;
    // This appends tokens without dropping old ones, so it relies on viewWillDisappear having
    // emptied the list since the last appearance.
    addParameterObservers();
}

void ControlPanel::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    removeParameterObservers();
}

void ControlPanel::removeParameterObservers()
{
    for (const auto &token : observers_) {
        LocalNotificationCenter::shared().center.removeObserver(token);
    }
    // Emptying the list keeps a later call, such as the destructor's, from removing the same
    // tokens twice.
    observers_.clear();
}

void ControlPanel::addParameterObservers()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    for (const auto &control : parameterControls()) {
        if (auto parameter = control->parameter()) {
            observers_.push_back(LocalNotificationCenter::shared().center.addObserver(
                key(parameter->baseParameter), nullptr, [weak](const Notification &n) {
                    if (auto self = std::static_pointer_cast<ControlPanel>(weak.lock())) {
                        self->receivedNotif(n);
                    }
                }));
        }
    }
}

void ControlPanel::receivedNotif(const Notification &notification)
{
    const auto normalized = notification.userInfo.find("normalized");
    const auto param = notification.userInfo.find("param");
    if (normalized == notification.userInfo.end() || param == notification.userInfo.end() ||
        normalized->second.kind() != PropertyList::Kind::real) {
        return;
    }
    const BaseParameter *base = param->second.objectAs<BaseParameter>();
    if (!base || !notification.object) {
        return;
    }
    // The local copy keeps the conductor alive during the comparison.
    const auto owner = conductor;
    // Another piano of the process shares the centre: only this instrument's announcements count.
    if (!owner || notification.object != std::static_pointer_cast<void>(owner->announcer())) {
        return;
    }
    const float value = float(*normalized->second.real());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The loop does not stop at the first match, so two controls bound to one parameter both
    // follow it.
    for (const auto &control : parameterControls()) {
        if (auto parameter = control->parameter(); parameter && parameter->baseParameter == *base) {
            // The control may be gone before the main queue gets to the block, so both it and the
            // panel are held weakly.
            std::weak_ptr<ParameterController> target = control;
            DispatchQueue::main().async([weak, target, value] {
                auto self = std::static_pointer_cast<ControlPanel>(weak.lock());
                if (auto c = target.lock(); self && c) {
                    self->updateControl(c, value);
                }
            });
        }
    }
}

void ControlPanel::refreshControls()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto controls = parameterControls();
    std::vector<BaseParameter> bound;
    for (const auto &control : controls) {
        if (auto parameter = control->parameter()) {
            bound.push_back(parameter->baseParameter);
        }
    }
    for (BaseParameter p : bound) {
        for (const auto &control : controls) {
            if (auto parameter = control->parameter(); parameter && parameter->baseParameter == p) {
                // The value is read now, not when the block runs. A change announced later queues
                // its own update behind this one and so wins.
                const float value = parameter->param->value();
                std::weak_ptr<ParameterController> target = control;
                DispatchQueue::main().async([weak, target, value] {
                    auto self = std::static_pointer_cast<ControlPanel>(weak.lock());
                    if (auto c = target.lock(); self && c) {
                        self->updateControl(c, value);
                    }
                });
            }
        }
    }
}

void ControlPanel::updateControl(const std::shared_ptr<ParameterController> &control, float normalizedValue)
{
    if (auto knob = std::dynamic_pointer_cast<MIDIKnob>(control)) {
        knob->setKnobValue(CGFloat(double(normalizedValue)));
        knob->setNeedsDisplay();
    } else if (auto toggle = std::dynamic_pointer_cast<ToggleSwitchKestrin>(control)) {
        // A toggle has two states: a value above 0, even 0.01, becomes 1.0 and selected.
        toggle->value = normalizedValue > 0 ? 1.0 : 0.0;
        toggle->setSelected(normalizedValue > 0);
        toggle->setNeedsDisplay();
    }
}

double scaleEntireRange(double value, double fromRangeMin, double fromRangeMax, double toRangeMin, double toRangeMax)
{
    // For example, 0.5 from 0…1 to -2…2 gives 0.5 × 4 / 1 - 2 = 0. Nothing is clamped, so 1.5
    // gives 4. The source range must not be empty, as its width is the divisor.
    return (value - fromRangeMin) * (toRangeMax - toRangeMin) / (fromRangeMax - fromRangeMin) + toRangeMin;
}
