#pragma once

// The MIDI and audio settings pop-over: input channel or omni, MIDI-learn reset, background
// audio, the standalone-only sleep switch, factory-preset restore and the buffer length. It
// keeps no settings: each change goes to the piano screen or to the framework's settings.

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/Stepper.hpp"

#include <memory>
#include <optional>
#include <vector>

class MIDISettingsPopOverDelegate {
  public:
    virtual ~MIDISettingsPopOverDelegate() = default;
    /// −1 for omni, else 0 … 15.
    virtual void midiChannelChanged(int channel) = 0;
    virtual void resetMIDILearn() = 0;
    virtual void backgroundAudioChanged(bool on) = 0;
    /// True when factory presets were restored.
    virtual bool restorePresets() = 0;
    virtual void bufferLengthChanged() = 0;
};

class MIDICell : public UITableViewCell {
  public:
    UIOutlet<UILabel> cellLabel{"cellLabel", "MIDICell"};
    std::shared_ptr<MIDIInput> currentInput;

    void awakeFromNib() override;
    void setSelected(bool selected, bool animated) override;
    void configureCell(const std::shared_ptr<MIDIInput> &input);
};

class PopUpMIDIController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
  public:
    UIOutlet<Stepper> channelStepper{"channelStepper", "PopUpMIDIController"};
    UIOutlet<UILabel> channelLabel{"channelLabel", "PopUpMIDIController"};
    UIOutlet<SynthUIButton> resetButton{"resetButton", "PopUpMIDIController"};
    UIOutlet<UITableView> inputTable{"inputTable", "PopUpMIDIController"};
    UIOutlet<SynthUIButton> midiTipsButton{"midiTipsButton", "PopUpMIDIController"};
    UIOutlet<ToggleSwitch> sleepToggle{"sleepToggle", "PopUpMIDIController"};
    UIOutlet<UILabel> energyLabel{"energyLabel", "PopUpMIDIController"};
    UIOutlet<ToggleSwitch> backgroundAudioToggle{"backgroundAudioToggle", "PopUpMIDIController"};
    UIOutlet<SynthUIButton> restoreFactoryPresets{"restoreFactoryPresets", "PopUpMIDIController"};
    UIOutlet<UISegmentedControl> bufferSizeSegmentedControl{"bufferSizeSegmentedControl", "PopUpMIDIController"};
    std::weak_ptr<MIDISettingsPopOverDelegate> delegate;
    /// Nothing fills it: the platform here lists no MIDI inputs.
    std::vector<std::shared_ptr<MIDIInput>> midiSources;
    /// Handed over as −1 (omni) or 0 … 15; from loading on 0 (omni) or 1 … 16.
    int userChannelIn = 1;
    bool backgroundAudioEnabled = false;

    /// The segment of a buffer length's raw value (5 … 10), none for other lengths.
    static std::optional<int> segment(int bufferLengthRawValue);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateChannelLabel();
    void setupCallbacks();
    void closeButton();
    void bufferSizeChanged(UISegmentedControl &sender);

    int numberOfRows(UITableView &tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView &tableView, const IndexPath &indexPath) override;
    CGFloat heightForRow(UITableView &, const IndexPath &) override { return 44; }
    void didSelectRow(UITableView &tableView, const IndexPath &indexPath) override;

  private:
    void releaseButton(SynthUIButton &button);
    void alert(const std::string &title, const std::string &message);
};
