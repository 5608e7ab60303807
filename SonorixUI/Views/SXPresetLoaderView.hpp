#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "SonorixUI/Views/SXLoaderView.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Steps through preset names: a caption and a block (green while a name is chosen, red
/// otherwise), the name, and up and down arrows that move and wrap and hand the chosen name
/// to the callback. Loading the preset is the callback's business.
class SXPresetLoaderView : public SXLoaderView {
  public:
    using Callback = std::function<void(const std::string &)>;

    /// A valid `initialIndex` starts with that name chosen; any other starts with none.
    static std::shared_ptr<SXPresetLoaderView> make(std::vector<std::string> presets, const CGRect &frame,
                                                    std::shared_ptr<const UIFont> font, CGFloat fontSize,
                                                    std::int64_t initialIndex, Callback callback);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;

    /// Draws the whole view in bold 24 and rebuilds the block and arrow areas.
    virtual void drawLoader(const std::string &presetName, bool isPresetLoaded);

    std::string label = "Preset";
    std::vector<std::string> presets;
    Callback callback = [](const std::string &) {};
    /// Kept for the owner; the drawing always uses bold 24.
    CGFloat fontSize = 24;
    std::shared_ptr<const UIFont> font = UIFont::boldSystemFont(24);

    std::int64_t currentIndex() const { return currentIndex_; }
    bool isPresetLoaded() const { return isPresetLoaded_; }

  private:
    void wrapIndex();
    void sendCurrent();

    UIBezierPath presetOuterPath_;
    /// No shape is given to it, so moving never scrolls.
    UIBezierPath turboScrollPath_;
    std::int64_t currentIndex_ = 0;
    bool isPresetLoaded_ = false;
};
