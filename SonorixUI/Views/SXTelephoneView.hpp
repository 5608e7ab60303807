#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

/// A self-drawn telephone keypad on a fixed 440 × 782 canvas: a display of the last ten keys,
/// twelve keys, BUSY and CALL. Each press reports (key, "down"), each release (key, "up").
class SXTelephoneView : public UIView {
  public:
    using Callback = std::function<void(const std::string &key, const std::string &state)>;

    static std::shared_ptr<SXTelephoneView> make(const CGRect &frame, Callback callback);

    /// A keypad always needs its callback: both raise.
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    /// One key in its own 100 × 100 space, on the current context.
    static void drawKey(const std::string &text, const std::string &numeral, bool isPressed);
    static void drawCenteredKey(const std::string &numeral, bool isPressed);

    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

    const std::map<std::string, CGRect> &keyRects() const { return keyRects_; }
    const std::vector<std::string> &last10Presses() const { return last10Presses_; }
    const std::string &currentKey() const { return currentKey_; }

    SXTelephoneView() = default;

  private:
    std::map<std::string, CGRect> keyRects_;
    CGRect keyStarRect_ = CGRect::zero();
    CGRect keyHashRect_ = CGRect::zero();
    UIBezierPath callCirclePath_;
    UIBezierPath busyCirclePath_;
    std::vector<std::string> last10Presses_ = std::vector<std::string>(10);
    std::string currentKey_;
    Callback callback_;
};
