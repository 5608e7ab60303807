#pragma once

// A knob panel: each control writes its value into the parameter it is bound to, shows the
// current values when the panel appears, and follows the conductor's per-parameter
// notifications while the panel is on show.

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "TessalyPiano/Controls/ControlProtocols.hpp"

#include <memory>
#include <vector>

class Conductor;

/// What the concrete panels say of themselves.
class ControlPanelProtocol {
  public:
    virtual ~ControlPanelProtocol() = default;
    /// The storyboard the panel's scenes live in.
    virtual const char *storyboardName() const = 0;
    /// How many controls the panel binds.
    virtual std::size_t controlCount() const = 0;
    /// Points every control at its parameter of the conductor (none without one).
    virtual void bindParameters() = 0;
};

class ControlPanel : public UIViewController {
  public:
    ~ControlPanel() override;

    bool isLoaded = false;
    std::shared_ptr<Conductor> conductor;
    /// The panel's controls in table order; raises when an outlet is not connected.
    virtual std::vector<std::shared_ptr<ParameterController>> parameterControls() const { return {}; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// A per-parameter notification, on the posting thread: checks it and queues the updates.
    void receivedNotif(const Notification &notification);
    void addParameterObservers();
    void refreshControls();
    /// On the main queue; never calls the control back.
    void updateControl(const std::shared_ptr<ParameterController> &control, float normalizedValue);

  private:
    void removeParameterObservers();
    std::vector<NotificationCenter::ObserverToken> observers_;
};

/// (value − fromMin) × (toMax − toMin) / (fromMax − fromMin) + toMin.
double scaleEntireRange(double value, double fromRangeMin, double fromRangeMax, double toRangeMin, double toRangeMax);
