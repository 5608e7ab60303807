#pragma once

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIView.hpp"

/// Text, centred vertically in its bounds. Takes no touches by default.
class UILabel : public UIView {
  public:
    UILabel();
    std::optional<std::string> text;
    std::shared_ptr<const UIFont> font = UIFont::systemFont(UIFont::labelFontSize());
    UIColor textColor = UIColor::black();
    NSTextAlignment textAlignment = NSTextAlignment::natural;
    /// 0 means as many as needed.
    int numberOfLines = 1;

    void draw(const CGRect &rect) override;
    std::optional<CGSize> intrinsicContentSize() const override;
    NSStringAttributes attributes() const;
};

/// An image drawn by its content mode. Takes no touches by default.
class UIImageView : public UIView {
  public:
    UIImageView();
    explicit UIImageView(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);

    void draw(const CGRect &rect) override;
    std::optional<CGSize> intrinsicContentSize() const override;

  private:
    std::shared_ptr<UIImage> image_;
};
