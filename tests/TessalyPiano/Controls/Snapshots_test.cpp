// Every control drawn at scale 2 under snapshots/controls/ for people to look at; nothing here
// compares pictures.

#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/MIDIKnob.hpp"
#include "TessalyPiano/Controls/Pickers.hpp"
#include "TessalyPiano/Controls/SXVerticalPad.hpp"
#include "TessalyPiano/Controls/Stepper.hpp"
#include "TessalyPiano/Controls/ToggleSwitchKestrin.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"

#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

using namespace controls_test;

// Puts each control into a state worth seeing, then draws them one by one through snapshot. The
// test passes as long as building and drawing succeed, so a wrong picture has to be noticed by
// eye. SXVerticalPad, the channel and tempo steppers and the keyboard are drawn from their own
// tests instead.
TEST(ControlSnapshots, EveryControlWritesItsPicture)
{
    // Registered before any control is made, so the images are in place by the time something
    // draws.
    TessalyPianoImages::registerAll();
    Screen s;
    // The frames overlap at the origin. That does no harm here, because no touches are sent and
    // every view is handed to snapshot separately.
    auto tessaly = s.add<TessalyKnob>(CGRect::make(0, 0, 100, 96));
    tessaly->setKnobValue(0.7);
    auto flat = s.add<FlatKnob>(CGRect::make(0, 0, 65, 66));
    flat->setKnobValue(0.25);
    // Differs from the other knobs in having a hotspot and being active, hence the name of its
    // picture.
    auto learning = s.add<MIDIKnob>(CGRect::make(0, 0, 60, 60));
    learning->addHotspot();
    learning->setActive(true);
    auto slider = s.add<VerticalSlider>(CGRect::make(0, 0, 42, 160));
    slider->setCurrentValue(0.7);
    auto stepper = s.add<Stepper>(CGRect::make(0, 0, 109, 37));
    stepper->setValue(2);
    auto toggleSwitch = s.add<ToggleSwitch>(CGRect::make(0, 0, 60, 31));
    toggleSwitch->isOn = true;
    auto toggle = s.add<ToggleButton>(CGRect::make(0, 0, 35, 35));
    auto led = s.add<LedButton>(CGRect::make(0, 0, 33, 24));
    led->setValue(1);
    auto top = s.add<TopUIButton>(CGRect::make(0, 0, 70, 34));
    top->buttonText = "Arp";
    auto lfo = s.add<LFOWavePicker>(CGRect::make(0, 0, 200, 40));
    lfo->setValue(2);
    auto filter = s.add<FilterWavePicker>(CGRect::make(0, 0, 42, 165));
    filter->value = 2;
    auto direction = s.add<ArpDirectionButton>(CGRect::make(0, 0, 109, 37));
    direction->value = 2;
    auto arp = s.add<ArpButton>(CGRect::make(0, 0, 35, 25));
    arp->value = 1;
    auto nav = s.add<NavButton>(CGRect::make(0, 0, 80, 30));
    nav->setTitle(std::string("MIDI Learn"), {UIControlState::normal});
    nav->value = 1;
    nav->setSelected(true);
    auto frame = s.add<ControlFrame>(CGRect::make(0, 0, 120, 80));
    auto marker = s.add<TouchPoint>(CGRect::make(0, 0, 61, 61));
    // The raw pointers are borrowed from the shared pointers above, which outlive the list. Names
    // must differ from each other, since each one names a picture.
    const std::vector<std::pair<const char *, UIView *>> views = {
        {"TessalyKnob", tessaly.get()},   {"FlatKnob", flat.get()},         {"MIDIKnob-learning", learning.get()},
        {"VerticalSlider", slider.get()}, {"Stepper", stepper.get()},       {"ToggleSwitch", toggleSwitch.get()},
        {"ToggleButton", toggle.get()},   {"LedButton", led.get()},         {"TopUIButton", top.get()},
        {"LFOWavePicker", lfo.get()},     {"FilterWavePicker", filter.get()}, {"ArpDirectionButton", direction.get()},
        {"ArpButton", arp.get()},         {"NavButton", nav.get()},         {"ControlFrame", frame.get()},
        {"TouchPoint", marker.get()},
    };
    for (const auto &[name, view] : views) {
        snapshot(*view, name);
    }
}
