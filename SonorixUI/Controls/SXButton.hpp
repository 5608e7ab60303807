#pragma once

#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <optional>

enum class SXButtonStyle : int { standard = 0, round = 1 };

/// A self-drawn push button: a filled, bordered rounded rectangle with a centred title that
/// shrinks a little and darkens while a finger is down. Calls back on touch down and up.
class SXButton : public UIView {
  public:
    using Callback = std::function<void(SXButton &)>;

    /// Made from a frame first (which reads the stylist's next colour), then the title, the
    /// colour, its darker highlight and the callback are stored without a redraw.
    static std::shared_ptr<SXButton> make(const std::string &title, const UIColor &color, const CGRect &frame,
                                          Callback callback);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    virtual const Callback &callback() const { return callback_; }
    virtual void setCallback(Callback c) { callback_ = std::move(c); }
    virtual const Callback &releaseCallback() const { return releaseCallback_; }
    virtual void setReleaseCallback(Callback c) { releaseCallback_ = std::move(c); }
    bool isHighlighted() const { return highlighted_; }
    virtual std::shared_ptr<const UIFont> font() const { return font_; }
    virtual void setFont(std::shared_ptr<const UIFont> f) { font_ = std::move(f); }
    virtual const std::string &title() const { return title_; }
    virtual void setTitle(const std::string &t);
    virtual UIColor color() const { return color_; }
    virtual void setColor(const UIColor &c);
    virtual std::optional<UIColor> borderColor() const { return borderColor_; }
    virtual void setBorderColor(const std::optional<UIColor> &c);
    virtual UIColor highlightedColor() const { return highlightedColor_; }
    virtual void setHighlightedColor(const UIColor &c);
    virtual CGFloat borderWidth() const { return borderWidth_; }
    virtual void setBorderWidth(CGFloat w);
    virtual std::optional<UIColor> textColor() const { return textColor_; }
    virtual void setTextColor(const std::optional<UIColor> &c);
    virtual SXButtonStyle style() const { return style_; }
    virtual void setStyle(SXButtonStyle s);

    void draw(const CGRect &rect) override;

    /// Callback first, then the pressed look.
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    /// Release callback first, then the normal look.
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

  private:
    void setDefaults();

    Callback callback_ = [](SXButton &) {};
    Callback releaseCallback_ = [](SXButton &) {};
    bool highlighted_ = false;
    std::shared_ptr<const UIFont> font_ = UIFont::boldSystemFont(24);
    std::string title_;
    UIColor color_;
    std::optional<UIColor> borderColor_;
    UIColor highlightedColor_;
    CGFloat borderWidth_ = 3;
    std::optional<UIColor> textColor_;
    SXButtonStyle style_ = SXButtonStyle::standard;
};
