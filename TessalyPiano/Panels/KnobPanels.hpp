/*
 * Declares the controllers of the two knob panels. The outlets are filled when a scene builds its
 * view; bindParameters then ties them to the conductor, and the ControlPanel base works on
 * whatever parameterControls returns. The overridden viewWillAppear does the binding before the
 * base class runs, so an outlet has to be connected by then.
 */
#pragma once

// The two knob panels: the main one (levels, tone, drift) and the second one (release, tuning,
// tremolo, reverb, crusher, drive). They only say which outlet drives which parameter.

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "TessalyPiano/Controls/MIDIKnob.hpp"
#include "TessalyPiano/Controls/ToggleSwitchKestrin.hpp"
#include "TessalyPiano/Panels/ControlPanel.hpp"

// Holds seven knobs and one label; the label shows the preset's description and is written by
// ParentController, not by a parameter.
class MainController : public ControlPanel, public ControlPanelProtocol {
  public:
    UIOutlet<ImageKnob> masterVolumeKnob{"masterVolumeKnob", "MainController"};
    UIOutlet<ImageKnob> pianoVolumeKnob{"pianoVolumeKnob", "MainController"};
    UIOutlet<ImageKnob> cs80VolumeKnob{"cs80VolumeKnob", "MainController"};
    UIOutlet<TessalyKnob> noiseKnob{"noiseKnob", "MainController"};
    UIOutlet<ImageKnob> toneKnob{"toneKnob", "MainController"};
    UIOutlet<ImageKnob> warbleDepthKnob{"warbleDepthKnob", "MainController"};
    UIOutlet<ImageKnob> warbleSpeedKnob{"warbleSpeedKnob", "MainController"};
    UIOutlet<UILabel> presetDescText{"presetDescText", "MainController"};

    std::vector<std::shared_ptr<ParameterController>> parameterControls() const override;
    const char *storyboardName() const override { return "MainPanel"; }
    // Has to equal the length of parameterControls; presetDescText is not counted.
    std::size_t controlCount() const override { return 7; }
    void bindParameters() override;
    void viewWillAppear(bool animated) override;
};

// Follows the same scheme as MainController, with a switch among its controls.
class MoreController : public ControlPanel, public ControlPanelProtocol {
  public:
    UIOutlet<ImageKnob> releaseKnob{"releaseKnob", "MoreController"};
    UIOutlet<ImageKnob> tuningKnob{"tuningKnob", "MoreController"};
    UIOutlet<ImageKnob> tremoloRateKnob{"tremoloRateKnob", "MoreController"};
    UIOutlet<ImageKnob> tremoloDepthKnob{"tremoloDepthKnob", "MoreController"};
    UIOutlet<ImageKnob> reverbSizeKnob{"reverbSizeKnob", "MoreController"};
    UIOutlet<ImageKnob> reverbMixKnob{"reverbMixKnob", "MoreController"};
    // The one control here that is not a knob; ControlPanel shows its parameter as on for values
    // above 0.
    UIOutlet<ToggleSwitchKestrin> crushToggleSwitch{"crushToggleSwitch", "MoreController"};
    UIOutlet<ImageKnob> crushRateKnob{"crushRateKnob", "MoreController"};
    UIOutlet<ImageKnob> driveKnob{"driveKnob", "MoreController"};

    std::vector<std::shared_ptr<ParameterController>> parameterControls() const override;
    const char *storyboardName() const override { return "MorePanel"; }
    // Eight knobs and the crush switch.
    std::size_t controlCount() const override { return 9; }
    void bindParameters() override;
    void viewWillAppear(bool animated) override;
};

/// The scenes of "MainPanel" and "MorePanel" under both idioms' identifiers (images registered
/// first). Registering again replaces them.
void registerKnobPanelScenes();
