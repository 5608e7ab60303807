/*
 * Binds the two knob panels to the conductor and builds their views. Registered scenes hold a
 * builder that places the controls and fills the controller's outlets; on appearing, the
 * controller binds those outlets to conductor parameters and hands over to ControlPanel for
 * callbacks and display. A control is named in its builder, in bindParameters and in
 * parameterControls, so adding one means changing all three, as well as the outlet and count in
 * the header.
 */
#include "TessalyPiano/Panels/KnobPanels.hpp"
#include "TessalyPiano/Panels/SceneSupport.hpp"

#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"
#include "TessalyPiano/Panels/AboutController.hpp"

namespace {
// The conductor's control, sharing the conductor's life; none without a conductor.
std::shared_ptr<TessalyPianoParameter> bound(const std::shared_ptr<Conductor> &conductor,
                                             TessalyPianoParameter Conductor::*control)
{
    // The aliasing constructor points at the member but counts references on the conductor, so a
    // bound control keeps the whole conductor alive. Without a conductor the result is null, which
    // unbinds the control.
    return conductor ? std::shared_ptr<TessalyPianoParameter>(conductor, &((*conductor).*control)) : nullptr;
}
} // namespace

std::vector<std::shared_ptr<ParameterController>> MainController::parameterControls() const
{
    // ControlPanel walks this list to set callbacks, add observers and refresh; a knob missing
    // here would neither write its parameter nor follow it.
    return {masterVolumeKnob.get(), pianoVolumeKnob.get(), cs80VolumeKnob.get(), noiseKnob.get(),
            toneKnob.get(),         warbleDepthKnob.get(), warbleSpeedKnob.get()};
}

void MainController::bindParameters()
{
    masterVolumeKnob->setParameter(bound(conductor, &Conductor::volumeMasterControl));
    pianoVolumeKnob->setParameter(bound(conductor, &Conductor::pianoVolumeControl));
    cs80VolumeKnob->setParameter(bound(conductor, &Conductor::cs80VolumeControl));
    noiseKnob->setParameter(bound(conductor, &Conductor::noiseVolumeControl));
    toneKnob->setParameter(bound(conductor, &Conductor::toneControl));
    // What the panel calls warble is drift in the conductor: depth goes to driftDepthControl and
    // speed to driftRateControl.
    warbleDepthKnob->setParameter(bound(conductor, &Conductor::driftDepthControl));
    warbleSpeedKnob->setParameter(bound(conductor, &Conductor::driftRateControl));
}

void MainController::viewWillAppear(bool animated)
{
    // Binding comes first because the base class reads the parameters to show their values. Doing
    // it at every appearance also picks up a conductor that was set or replaced in the meantime.
    bindParameters();
    ControlPanel::viewWillAppear(animated);
}

std::vector<std::shared_ptr<ParameterController>> MoreController::parameterControls() const
{
    // The crush switch sits among the knobs because ControlPanel needs just the
    // ParameterController side of a control.
    return {releaseKnob.get(),    tuningKnob.get(),        tremoloRateKnob.get(),
            tremoloDepthKnob.get(), reverbSizeKnob.get(), reverbMixKnob.get(),
            crushToggleSwitch.get(), crushRateKnob.get(),  driveKnob.get()};
}

void MoreController::bindParameters()
{
    releaseKnob->setParameter(bound(conductor, &Conductor::releaseControl));
    tuningKnob->setParameter(bound(conductor, &Conductor::tuningControl));
    tremoloRateKnob->setParameter(bound(conductor, &Conductor::tremoloRateControl));
    tremoloDepthKnob->setParameter(bound(conductor, &Conductor::tremoloDepthControl));
    reverbSizeKnob->setParameter(bound(conductor, &Conductor::reverbSizeControl));
    reverbMixKnob->setParameter(bound(conductor, &Conductor::reverbMixControl));
    crushToggleSwitch->setParameter(bound(conductor, &Conductor::crushEnableControl));
    crushRateKnob->setParameter(bound(conductor, &Conductor::crushRateControl));
    driveKnob->setParameter(bound(conductor, &Conductor::distortAmountControl));
}

void MoreController::viewWillAppear(bool animated)
{
    // As in MainController, the parameters have to be bound before the base class refreshes the
    // controls.
    bindParameters();
    ControlPanel::viewWillAppear(animated);
}

namespace {
template <class T> std::shared_ptr<T> place(UIView &root, CGRect frame)
{
    // The view is added to root and also returned, so that the caller can connect it to an outlet.
    auto view = UIView::decode<T>(NSCoder{frame, {}});
    root.addSubview(view);
    return view;
}

std::shared_ptr<ImageKnob> imageKnob(UIView &root, CGRect frame)
{
    auto knob = place<ImageKnob>(root, frame);
    // This has to match the number of frame pictures registered, hence the shared constant.
    knob->setTotalFrames(TessalyPianoImages::knobFrameCount);
    return knob;
}

// The knobs' places: two rows where the panel is high enough, else (the phone's) all in one row.
struct KnobGrid {
    bool oneRow;
    int columns; // of the first row of two
    CGFloat side, gap, top;
    CGRect at(int column, int row) const
    {
        // In a single row, the second row's cells continue after the first: with 4 columns, column
        // 1 of row 1 becomes column 5 of row 0.
        if (oneRow) {
            column += columns * row;
            row = 0;
        }
        // On the 560-wide main panel, side 80 and gap 48 put column 1 at x = 48 + 128 = 176 and
        // row 1 at y = 20 + 110 = 130.
        return CGRect::make(gap + column * (side + gap), top + row * (side + 30), side, side);
    }
};

KnobGrid knobGrid(CGSize size, int columns, CGFloat side, int count, CGFloat lowSide, CGFloat lowTop)
{
    // A row of k knobs has k + 1 equal gaps, counting both edges: (560 - 4 × 80) / 5 = 48. Here k
    // is columns; in the single row it is count, so count has to cover each cell used.
    if (size.height >= 200) {
        return {false, columns, side, (size.width - columns * side) / (columns + 1), 20};
    }
    return {true, columns, lowSide, (size.width - count * lowSide) / (count + 1), lowTop};
}

std::shared_ptr<UIView> mainView(UIViewController &owner, CGSize size)
{
    auto &panel = dynamic_cast<MainController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    root->setBackgroundColor(UIColor(0.157, 0.157, 0.165, 1));
    // Two rows use 4 columns of side 80; a single row fits 7 knobs of side 64 starting at y = 8.
    const KnobGrid grid = knobGrid(size, 4, 80, 7, 64, 8);
    auto at = [&grid](int column, int row) { return grid.at(column, row); };
    panel.masterVolumeKnob = imageKnob(*root, at(0, 0));
    panel.pianoVolumeKnob = imageKnob(*root, at(1, 0));
    panel.cs80VolumeKnob = imageKnob(*root, at(2, 0));
    // This knob is a TessalyKnob, not an ImageKnob, so it is placed directly and gets no frame
    // count.
    panel.noiseKnob = place<TessalyKnob>(*root, at(3, 0));
    panel.toneKnob = imageKnob(*root, at(0, 1));
    panel.warbleDepthKnob = imageKnob(*root, at(1, 1));
    panel.warbleSpeedKnob = imageKnob(*root, at(2, 1));
    // Two lines, so that a long description wraps instead of being cut.
    const CGFloat textTop = grid.oneRow ? grid.top + grid.side + 6 : size.height - 50;
    // At a height of 260 the text starts at 210, just where the second row of knobs ends (130 +
    // 80). In a single row it starts 6 below the knobs.
    auto text = place<UILabel>(*root, CGRect::make(grid.gap, textTop, size.width - 2 * grid.gap, 44));
    text->textColor = UIColor(0.855, 1);
    text->numberOfLines = 0;
    panel.presetDescText = text;
    return root;
}

std::shared_ptr<UIView> moreView(UIViewController &owner, CGSize size)
{
    auto &panel = dynamic_cast<MoreController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    root->setBackgroundColor(UIColor(0.157, 0.157, 0.165, 1));
    // The 9 counts the crush switch, which takes a knob's cell. The last argument centres a single
    // row of side 60 in the panel's height.
    const KnobGrid grid = knobGrid(size, 5, 70, 9, 60, (size.height - 60) / 2);
    auto at = [&grid](int column, int row) { return grid.at(column, row); };
    panel.releaseKnob = imageKnob(*root, at(0, 0));
    panel.tuningKnob = imageKnob(*root, at(1, 0));
    panel.tremoloRateKnob = imageKnob(*root, at(2, 0));
    panel.tremoloDepthKnob = imageKnob(*root, at(3, 0));
    panel.reverbSizeKnob = imageKnob(*root, at(4, 0));
    panel.reverbMixKnob = imageKnob(*root, at(0, 1));
    const CGRect crushPlace = at(1, 1);
    // The switch is 31 high, lower than its cell. In a single row (60 - 31) / 2 = 14.5 centres it;
    // in two rows the fixed 20 is close to the middle of 70.
    const CGFloat crushDrop = grid.oneRow ? (grid.side - 31) / 2 : 20;
    auto crush = place<ToggleSwitchKestrin>(*root, CGRect::make(crushPlace.minX(), crushPlace.minY() + crushDrop, 60, 31));
    crush->setTitle(std::string("Crush"), {UIControlState::normal});
    panel.crushToggleSwitch = crush;
    panel.crushRateKnob = imageKnob(*root, at(2, 1));
    panel.driveKnob = imageKnob(*root, at(3, 1));
    return root;
}

// The piano's own introduction, reached from the main panel.
std::shared_ptr<UIView> introView(UIViewController &owner, CGSize size)
{
    auto &info = dynamic_cast<InfoController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    auto frame = UIView::decode<UIView>(NSCoder{CGRect::make(10, 10, size.width - 20, size.height - 20), {}});
    frame->setBackgroundColor(UIColor(0.157, 0.157, 0.165, 1));
    // The label's place is relative to frame, which is already 20 smaller than the panel, so
    // taking off 60 leaves a margin of 20 on both sides.
    auto text = UIView::decode<UILabel>(NSCoder{CGRect::make(20, 20, size.width - 60, size.height - 60), {}});
    text->text = "Turn the knobs to shape the piano; double-tap a knob to bring it back.";
    text->numberOfLines = 0;
    text->textColor = UIColor(0.855, 1);
    frame->addSubview(text);
    root->addSubview(frame);
    // InfoController::viewDidLoad draws the border on this outlet, so it must be connected here.
    info.moreView = frame;
    return root;
}

} // namespace

using scenes::scene;

void registerKnobPanelScenes()
{
    TessalyPianoImages::registerAll();
    // ParentController performs this segue on the main panel when the introduction has not been
    // shown yet, so both main scenes carry it.
    const std::vector<SegueDefinition> intro{{"SegueToIntro", "MainPanel", "IntroController", UIStoryboardSegueStyle::popover}};
    UIStoryboard::registerScene("MainPanel", "MainController", scene<MainController>(mainView, {560, 260}, intro));
    UIStoryboard::registerScene("MainPanel", "iPhoneMainController", scene<MainController>(mainView, scenes::phonePanelSize, intro));
    UIStoryboard::registerScene("MainPanel", "IntroController", scene<InfoController>(introView, {360, 200}));
    UIStoryboard::registerScene("MorePanel", "MoreController", scene<MoreController>(moreView, {560, 240}));
    UIStoryboard::registerScene("MorePanel", "iPhoneMoreController", scene<MoreController>(moreView, scenes::phonePanelSize));
}
