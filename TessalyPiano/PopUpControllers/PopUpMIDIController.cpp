/*
 * Runs a settings pop-over for MIDI inputs, channel, buffer size and a few toggles and buttons.
 * Loading the view shifts the channel to the numbering shown to the user and then installs the
 * control callbacks; each appearance brings the buffer segment and toggles up to date. Most
 * choices go to a weakly held delegate, but two are applied here: the buffer length is written to
 * SXSettings before the delegate is told, and a tap on a source flips isOpen on the shared
 * MIDIInput itself.
 */
#include "TessalyPiano/PopUpControllers/PopUpMIDIController.hpp"

#include "Platform/Foundation/NSLocalizedString.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/DataModel/AppSetting.hpp"
#include "TessalyPiano/Panels/UIViewController+TessalyPiano.hpp"

namespace {
// Segment 0 stands for raw value 5, so the six segments cover raw values 5 to 10. Both constants
// must change together with the segments in the scene.
constexpr int kFirstSegmentRawValue = 5;
constexpr int kSegmentCount = 6;
} // namespace

// The cell.

void MIDICell::awakeFromNib()
{
    UITableViewCell::awakeFromNib();
    selectedBackgroundView = UIView::make<UIView>(CGRect::zero());
    // A clear selection background keeps the table's usual highlight from showing on a tapped row.
    selectedBackgroundView->setBackgroundColor(UIColor::clear());
    cellLabel->textColor = UIColor(187.0 / 255, 187.0 / 255, 187.0 / 255, 1);
}

void MIDICell::setSelected(bool selected, bool animated)
{
    UITableViewCell::setSelected(selected, animated);
    // Comes after the base call so that the transparent background has the last word over any
    // colour set there.
    setBackgroundColor(UIColor(0, 0, 0, 0));
}

// A null input gives an empty name and no checkmark. The cell keeps the pointer so that
// didSelectRow can toggle the same input the row shows.
void MIDICell::configureCell(const std::shared_ptr<MIDIInput> &input)
{
    currentInput = input;
    cellLabel->text = input ? input->name : std::string();
    accessoryType = input && input->isOpen ? UITableViewCellAccessoryType::checkmark : UITableViewCellAccessoryType::none;
}

// The pop-over.

std::optional<int> PopUpMIDIController::segment(int rawValue)
{
    // Raw value 7 gives segment 2; 4 gives -1 and 11 gives 6, both outside the range and so
    // returned as an empty optional.
    const int index = rawValue - kFirstSegmentRawValue;
    return index >= 0 && index < kSegmentCount ? std::optional<int>(index) : std::nullopt;
}

void PopUpMIDIController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->layer()->borderColor = UIColor(17.0 / 255, 17.0 / 255, 17.0 / 255, 1).cgColor();
    view()->layer()->borderWidth = 2;
    inputTable->separatorColor = UIColor(94.0 / 255, 94.0 / 255, 99.0 / 255, 1);
    // The delegate counts channels from 0 with -1 for omni, while the stepper shows 0 for omni and
    // 1 to 16. This must run once per load and before the stepper and label are set; in
    // viewWillAppear it would add 1 at each appearance.
    userChannelIn += 1;
    channelStepper->maxValue = 16;
    channelStepper->setValue(double(userChannelIn));
    updateChannelLabel();
    // Installed last, so setting the stepper's starting value above cannot be reported as a change
    // by the user.
    setupCallbacks();
}

void PopUpMIDIController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Skipped while the view is not yet in a window, as can be the case on a first appearance.
    if (isViewLoaded() && view()->window()) {
        inputTable->reloadData();
    }
    // 2048 and 4096 frames have no segment: none is shown selected.
    bufferSizeSegmentedControl->setSelectedSegmentIndex(
        segment(int(SXSettings::bufferLength())).value_or(UISegmentedControl::noSegment));
    bufferSizeSegmentedControl->setNeedsDisplay();
    // Shown as off at each appearance whatever was tapped before, since the toggle only brings up
    // an explanation and stores nothing.
    sleepToggle->isOn = false;
    sleepToggle->setNeedsDisplay();
    backgroundAudioToggle->isOn = backgroundAudioEnabled;
    backgroundAudioToggle->setNeedsDisplay();
}

void PopUpMIDIController::updateChannelLabel()
{
    // Expects the shown numbering: 0 reads as Omni, 5 as "MIDI Channel In: 5".
    channelLabel->text =
        userChannelIn == 0 ? std::string("MIDI Channel In: Omni") : "MIDI Channel In: " + std::to_string(userChannelIn);
}

// Clears both the value and the selected state, so a button that would otherwise stay down behaves
// like a push button.
void PopUpMIDIController::releaseButton(SynthUIButton &button)
{
    button.value = 0;
    button.setSelected(false);
}

void PopUpMIDIController::alert(const std::string &title, const std::string &message)
{
    presentAlert(*this, title, message);
}

void PopUpMIDIController::setupCallbacks()
{
    // Controls keep these callbacks, so they capture the controller weakly and lock it at each
    // call. If it has gone, the callback does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<PopUpMIDIController>(weak.lock()); };

    channelStepper->callback = [self](double v) {
        if (auto s = self()) {
            // The stepper's double is cut to a whole number. The delegate gets one less: 3 is sent
            // as channel 2, and 0 as -1 for omni.
            s->userChannelIn = int(v);
            s->updateChannelLabel();
            if (auto d = s->delegate.lock()) {
                d->midiChannelChanged(s->userChannelIn - 1);
            }
        }
    };
    resetButton->callback = [self](double) {
        if (auto s = self()) {
            if (auto d = s->delegate.lock()) {
                d->resetMIDILearn();
            }
            s->releaseButton(*s->resetButton);
            s->alert("MIDI Learn Reset", "All MIDI learn knob assignments have been removed.");
        }
    };
    midiTipsButton->callback = [self](double) {
        if (auto s = self()) {
            s->releaseButton(*s->midiTipsButton);
            s->performSegue("SegueToMIDITips", s.get());
        }
    };
    sleepToggle->callback = [self](double) {
        if (auto s = self()) {
            s->alert(NSLocalizedString("Don't Sleep Mode", "Alert Title: Don't Sleep Mode"),
                     NSLocalizedString("This mode is only available in stand alone mode.",
                                       "Alert Message: Dont Sleep Mode AU"));
        }
    };
    backgroundAudioToggle->callback = [self](double v) {
        if (auto s = self()) {
            // The battery warning appears only on switching on, but the delegate is told of both
            // directions and without waiting for the alert to be answered.
            if (v == 1) {
                s->alert(NSLocalizedString("Important", "Alert Title: Background Audio"),
                         NSLocalizedString("Background audio will drain the battery faster. Please turn off when not in use.",
                                           "Alert Message: Background Audio"));
            }
            if (auto d = s->delegate.lock()) {
                d->backgroundAudioChanged(v == 1);
            }
        }
    };
    restoreFactoryPresets->callback = [self](double) {
        auto s = self();
        if (!s) {
            return;
        }
        auto question = UIAlertController::make(
            "Restore Presets",
            "Are you sure you want to restore the Factory Presets? Note: This will not overwrite your custom "
            "created/named presets",
            UIAlertControllerStyle::alert);
        question->addAction({"Cancel", UIAlertActionStyle::defaultStyle, [](const UIAlertAction &) {
                                 SXLog({std::string("User canceled")});
                             }});
        // The action runs later, when the user answers, so it needs its own weak pointer; the
        // strong one held here would keep the controller alive as long as the alert.
        std::weak_ptr<UIViewController> weakSelf = s;
        question->addAction({"Okay! \U0001F44D\U0001F3FC", UIAlertActionStyle::defaultStyle,
                             [weakSelf](const UIAlertAction &) {
                                 auto popOver = std::static_pointer_cast<PopUpMIDIController>(weakSelf.lock());
                                 if (!popOver) {
                                     return;
                                 }
                                 SXLog({std::string("reset presets")});
                                 const auto d = popOver->delegate.lock();
                                 // Only a restore that happened is announced as one.
                                 if (d && d->restorePresets()) {
                                     popOver->alert("Presets Restored",
                                                    "The factory presets have been restored to their original settings.");
                                 } else {
                                     // Reached when the delegate has gone as well as when the
                                     // restore returns false; the user sees no message in either
                                     // case.
                                     SXLog({std::string("reset presets failed")});
                                 }
                             }});
        s->present(question, true);
        // Released as soon as the question is up, so the button does not stay pressed while the
        // user decides, whichever answer follows.
        s->releaseButton(*s->restoreFactoryPresets);
    };
}

void PopUpMIDIController::closeButton() { dismiss(true); }

void PopUpMIDIController::bufferSizeChanged(UISegmentedControl &sender)
{
    const int i = sender.selectedSegmentIndex();
    // Keeps out the no-selection value and limits the raw value to 5 to 10, which the dereference
    // below needs to be values that bufferLengthFromRawValue knows.
    if (i >= 0 && i < kSegmentCount) {
        SXSettings::setBufferLength(*SXSettings::bufferLengthFromRawValue(i + kFirstSegmentRawValue));
    }
    // Runs after the new length is stored, and the delegate is told last, so it can read the new
    // setting from SXSettings.
    requestPreferredBufferDuration(true);
    if (auto d = delegate.lock()) {
        d->bufferLengthChanged();
    }
}

// Row count and cells both come from midiSources, so the table must be reloaded when that list
// changes.
int PopUpMIDIController::numberOfRows(UITableView &, int) { return int(midiSources.size()); }

std::shared_ptr<UITableViewCell> PopUpMIDIController::cellForRow(UITableView &tableView, const IndexPath &indexPath)
{
    auto cell = std::dynamic_pointer_cast<MIDICell>(tableView.dequeueReusableCell("MIDICell"));
    if (!cell) {
        return UIView::make<MIDICell>(CGRect::zero());
    }
    // at() throws if the row is past the end of the list instead of reading beyond it.
    cell->configureCell(midiSources.at(std::size_t(indexPath.row)));
    return cell;
}

void PopUpMIDIController::didSelectRow(UITableView &tableView, const IndexPath &indexPath)
{
    // Deselected at once because a tap here is a toggle, not a lasting choice; the checkmark
    // carries the state.
    tableView.deselectRow(indexPath, false);
    auto cell = std::dynamic_pointer_cast<MIDICell>(tableView.cellForRow(indexPath));
    if (cell && cell->currentInput) {
        // Flips the input that the cell shares with midiSources, so the reload that follows draws
        // the new checkmark through configureCell.
        cell->currentInput->isOpen = !cell->currentInput->isOpen;
        tableView.reloadData();
    }
}
