#pragma once

// The piano's on-screen keyboard: octaves of white and black keys plus a final C, velocity by
// where the finger lands, hold and mono modes, and a delegate told which notes start and stop.

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct NoteData {
    std::uint8_t noteNumber = 0;
    std::uint8_t noteVelocity = 0;
    friend bool operator==(const NoteData &, const NoteData &) = default;
};

enum class KeyboardVelocitySetting : int { fixed = 0, normal = 1, inverted = 2 };
/// 0 … 2; anything else is none.
std::optional<KeyboardVelocitySetting> keyboardVelocitySetting(int raw);

namespace Tessaly_Piano_AU {
/// The piano screen's side of the keyboard; offsets are always 0 here.
class SXKeyboardDelegate {
  public:
    virtual ~SXKeyboardDelegate() = default;
    virtual void noteOn(std::uint8_t note, std::uint8_t velocity, int offset) = 0;
    virtual void noteOff(std::uint8_t note, int offset) = 0;
};
} // namespace Tessaly_Piano_AU

class SynthKeyboard : public UIView, public SXMIDIListener {
  public:
    /// The keyboard of the given size and octaves, its octave size known at once.
    static std::shared_ptr<SynthKeyboard> make(int width, int height, int firstOctave, int octaveCount, bool polyphonic);
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }
    std::optional<CGSize> intrinsicContentSize() const override { return CGSize{1024, 84}; }

    /// Below 1 counts as 1.
    int octaveCount = 2;
    int firstOctave() const { return firstOctave_; }
    void setFirstOctave(int octave);
    CGFloat topKeyHeightRatio = 0.55;
    /// 0 none, 1 the C keys, 2 every white key.
    int labelMode = 2;
    UIColor polyphonicButton{1, 1};
    UIColor whiteKeyOff{1, 1};
    UIColor blackKeyOff{17.0 / 255, 17.0 / 255, 17.0 / 255, 1};
    UIColor keyOnUserColor{0.7887181639671326, 0.7888327240943909, 0.7886931300163269, 1};
    UIColor keyOnColor{170.0 / 255, 170.0 / 255, 170.0 / 255, 1};
    bool darkMode = false;
    std::weak_ptr<Tessaly_Piano_AU::SXKeyboardDelegate> delegate;
    CGSize oneOctaveSize{0, 0};
    CGFloat xOffset = 1;
    std::set<std::uint8_t> onKeys;
    CGFloat topKeyWidthIncrease = 4;
    bool holdMode = false;
    std::set<std::uint8_t> touchedNotes;
    static constexpr int baseMIDINote = 24;
    bool polyphonicMode() const { return polyphonicMode_; }
    /// Releases every key that is down.
    void setPolyphonicMode(bool on);
    static constexpr std::array<const char *, 7> naturalNotes{"C", "D", "E", "F", "G", "A", "B"};
    static constexpr std::array<const char *, 12> notesWithSharps{"C", "C#", "D", "D#", "E", "F",
                                                                  "F#", "G", "G#", "A", "A#", "B"};
    static constexpr std::array<int, 28> topKeyNotes{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5,
                                                     5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11};
    static constexpr std::array<int, 7> whiteKeyNotes{0, 2, 4, 5, 7, 9, 11};
    std::uint8_t currentVelocity = 80;
    KeyboardVelocitySetting velocitySetting = KeyboardVelocitySetting::fixed;
    static constexpr double verticalTaper = 1;

    /// From the view's size: (W / n − W / (7n²), H) in whole numbers.
    void computeOctaveSize();
    virtual void drawOctaveCanvas(int octave);
    virtual void addLabels(int i, int octaveNumber, const CGRect &whiteKeysRect);
    virtual std::vector<NoteData> notesFromTouches(const UITouchSet &touches);
    /// None outside the view or beyond MIDI's notes.
    virtual std::optional<NoteData> noteFromTouchLocation(CGPoint p);
    void pressAdded(std::uint8_t note, std::uint8_t velocity, bool sendToDelegate);
    virtual void pressRemoved(std::uint8_t note, const UITouchSet *touches, bool sendToDelegate);
    virtual void allNotesOff();
    virtual void verifyTouches(const UITouchSet *touches);
    virtual UIColor whiteKeyColor(int i, int octaveNumber);
    virtual UIColor topKeyColor(int j, int octaveNumber);

    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;

  private:
    int octaves() const { return octaveCount < 1 ? 1 : octaveCount; }
    std::uint8_t velocity(int note, CGFloat y) const;
    void noteOff(std::uint8_t note);
    int firstOctave_ = 3;
    bool polyphonicMode_ = false;
};

/// The plain view holding the keyboard on the piano screen.
class KeyboardContainer : public UIView {};
