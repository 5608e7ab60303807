#pragma once

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace SonorixUI {
/// What the kit's keyboard tells its owner; both required.
class SXKeyboardDelegate {
  public:
    virtual ~SXKeyboardDelegate() = default;
    virtual void noteOn(std::uint8_t note) = 0;
    virtual void noteOff(std::uint8_t note) = 0;
};
} // namespace SonorixUI

/// A self-drawn keyboard of whole octaves and a closing C. Monophonic by default (a new key
/// releases the others, a lifted key falls back to the highest still touched); polyphonic
/// sounds every touched key. Keys held from code are shown without telling the delegate.
/// Received MIDI changes nothing (the listener's defaults).
class SXKeyboardView : public UIView, public SXMIDIListener {
  public:
    static constexpr int baseMIDINote = 24;
    static constexpr std::array<int, 28> topKeyNotes{0, 0, 0, 1, 1, 2,  2,  3, 3, 4, 4, 4, 5, 5,
                                                     5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11};
    static constexpr std::array<int, 7> whiteKeyNotes{0, 2, 4, 5, 7, 9, 11};
    static const std::vector<std::string> &naturalNotes();
    static const std::vector<std::string> &notesWithSharps();

    /// Sized at once by the octave rule; `polyphonic` is stored without releasing anything.
    static std::shared_ptr<SXKeyboardView> make(int width, int height, int firstOctave, int octaveCount,
                                                bool polyphonic);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    std::optional<CGSize> intrinsicContentSize() const override { return CGSize{1024, 84}; }
    static bool requiresConstraintBasedLayout() { return true; }
    void draw(const CGRect &rect) override;

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;

    // Properties; drawing and hit testing read them only through these.
    virtual int octaveCount() const { return octaveCount_; }
    virtual void setOctaveCount(int n) { octaveCount_ = n; }
    virtual int firstOctave() const { return firstOctave_; }
    virtual void setFirstOctave(int o) { firstOctave_ = o; }
    virtual CGFloat topKeyHeightRatio() const { return topKeyHeightRatio_; }
    virtual void setTopKeyHeightRatio(CGFloat r) { topKeyHeightRatio_ = r; }
    virtual UIColor polyphonicButton() const { return polyphonicButton_; }
    virtual void setPolyphonicButton(const UIColor &c) { polyphonicButton_ = c; }
    virtual UIColor whiteKeyOff() const { return whiteKeyOff_; }
    virtual void setWhiteKeyOff(const UIColor &c) { whiteKeyOff_ = c; }
    virtual UIColor blackKeyOff() const { return blackKeyOff_; }
    virtual void setBlackKeyOff(const UIColor &c) { blackKeyOff_ = c; }
    virtual UIColor keyOnColor() const { return keyOnColor_; }
    virtual void setKeyOnColor(const UIColor &c) { keyOnColor_ = c; }
    virtual std::shared_ptr<SonorixUI::SXKeyboardDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<SonorixUI::SXKeyboardDelegate> &d) { delegate_ = d; }
    virtual CGSize oneOctaveSize() const { return oneOctaveSize_; }
    virtual void setOneOctaveSize(CGSize s) { oneOctaveSize_ = s; }
    virtual CGFloat xOffset() const { return xOffset_; }
    virtual void setXOffset(CGFloat x) { xOffset_ = x; }
    virtual const std::set<std::uint8_t> &onKeys() const { return onKeys_; }
    virtual void setOnKeys(std::set<std::uint8_t> keys) { onKeys_ = std::move(keys); }
    virtual const std::set<std::uint8_t> &programmaticOnKeys() const { return programmaticOnKeys_; }
    virtual void setProgrammaticOnKeys(std::set<std::uint8_t> keys) { programmaticOnKeys_ = std::move(keys); }
    virtual bool polyphonicMode() const { return polyphonicMode_; }
    /// Releases every held key (delegate told), also when the value does not change.
    virtual void setPolyphonicMode(bool on);

    /// Shown as held, the delegate not told; monophonic mode releases nothing here.
    virtual void programmaticNoteOn(std::uint8_t note);
    virtual void programmaticNoteOff(std::uint8_t note);

    virtual void drawOctaveCanvas(int octaveNumber);
    virtual std::vector<std::uint8_t> notesFromTouches(const UITouchSet &touches);
    virtual std::optional<std::uint8_t> noteFromTouchLocation(CGPoint location);
    virtual void pressAdded(std::uint8_t note);
    virtual void pressRemoved(std::uint8_t note, const UITouchSet *touches);
    virtual void verifyTouches(const UITouchSet *touches);
    virtual UIColor whiteKeyColor(int n, int octaveNumber);
    virtual UIColor topKeyColor(int n, int octaveNumber);

    SXKeyboardView() = default;

  private:
    /// Fewer than one octave counts as one.
    int octaves() const { return std::max(1, octaveCount()); }
    CGSize octaveSize(CGFloat width, CGFloat height) const;
    void resizeOctaveFromFrame();
    bool holds(std::uint8_t note) const { return onKeys().contains(note); }
    /// The note of semitone s in octave index o, if it is a MIDI note.
    std::optional<std::uint8_t> noteOf(int octaveNumber, int semitone) const;
    void insertOn(std::uint8_t note);
    void eraseOn(std::uint8_t note);

    int octaveCount_ = 2;
    int firstOctave_ = 4;
    CGFloat topKeyHeightRatio_ = 0.55;
    UIColor polyphonicButton_{1, 1, 1, 1};
    UIColor whiteKeyOff_{1, 1, 1, 1};
    UIColor blackKeyOff_{0, 0, 0, 1};
    UIColor keyOnColor_{1, 0, 0, 1};
    std::weak_ptr<SonorixUI::SXKeyboardDelegate> delegate_;
    CGSize oneOctaveSize_{0, 0};
    CGFloat xOffset_ = 1;
    std::set<std::uint8_t> onKeys_;
    std::set<std::uint8_t> programmaticOnKeys_;
    bool polyphonicMode_ = false;
};
