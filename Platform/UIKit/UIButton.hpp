#pragma once

#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UILabel.hpp"

#include <map>

/// A control with a title, title colour and image per state; the normal state's values
/// stand in for states without their own.
class UIButton : public UIControl {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    void setTitle(const std::optional<std::string> &title, UIControlState state);
    std::optional<std::string> title(UIControlState state) const;
    std::optional<std::string> currentTitle() const { return title(state()); }
    void setTitleColor(const std::optional<UIColor> &color, UIControlState state);
    std::optional<UIColor> titleColor(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> image(UIControlState state) const;
    std::shared_ptr<UIImage> currentImage() const { return image(state()); }

    /// Holds the title's font and looks; drawn by the button.
    const std::shared_ptr<UILabel> &titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView> &imageView() const { return imageView_; }

    void setSelected(bool s) override;
    void setHighlighted(bool h) override;
    void setEnabled(bool e) override;

    /// Image and title centred.
    void draw(const CGRect &rect) override;

  private:
    void makeParts();
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColor> colors_;
    std::map<unsigned, std::shared_ptr<UIImage>> images_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
};
