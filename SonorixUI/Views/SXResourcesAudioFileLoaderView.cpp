#include "SonorixUI/Views/SXResourcesAudioFileLoaderView.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Views/SXLoaderViewStyle.hpp"

namespace style = SXLoaderViewStyle;

namespace {
const std::vector<std::string> frameTitles{"File One", "File Two", "File Three"};
} // namespace

std::shared_ptr<SXResourcesAudioFileLoaderView>
SXResourcesAudioFileLoaderView::make(std::shared_ptr<Player> player, std::vector<std::string> filenames,
                                     const CGRect &frame)
{
    auto view = UIView::make<SXResourcesAudioFileLoaderView>(frame);
    view->player_ = std::move(player);
    view->titles_ = std::move(filenames);
    return view;
}

void SXResourcesAudioFileLoaderView::initWithFrame(const CGRect &frame)
{
    titles_ = frameTitles;
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

void SXResourcesAudioFileLoaderView::initWithCoder(const NSCoder &coder)
{
    titles_ = frameTitles;
    UIView::initWithCoder(coder);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

void SXResourcesAudioFileLoaderView::setBgColor(const std::optional<UIColor> &c)
{
    bgColor_ = c;
    setNeedsDisplay();
}

void SXResourcesAudioFileLoaderView::setTextColor(const std::optional<UIColor> &c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void SXResourcesAudioFileLoaderView::setBorderColor(const std::optional<UIColor> &c)
{
    borderColor_ = c;
    setNeedsDisplay();
}

void SXResourcesAudioFileLoaderView::setBorderWidth(CGFloat w)
{
    borderWidth_ = w;
    setNeedsDisplay();
}

void SXResourcesAudioFileLoaderView::draw(const CGRect &)
{
    std::optional<std::string> name;
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<std::int64_t>(titles_.size())) {
        name = titles_[static_cast<std::size_t>(currentIndex_)];
    }
    drawFileLoader(UIColor(1, 22 / 255.0, 22 / 255.0, 1), name);
}

void SXResourcesAudioFileLoaderView::drawFileLoader(const UIColor &stopColor, const std::optional<std::string> &fileName)
{
    const CGRect B = bounds();
    const CGFloat W = B.width(), H = B.height(), b = borderWidth_;
    const UIColor text = textColor_.value_or(style::defaultText());
    const UIColor border = borderColor_.value_or(style::defaultBorder());

    bgColor_.value_or(style::defaultBackground()).setFill();
    UIBezierPath::rect(CGRect::make(b, b, W - 2 * b, H - 2 * b)).fill();

    stopOuterPath_ = UIBezierPath::rect(CGRect::make(b, b, 0.13 * W, H - 2 * b));
    stopColor.setFill();
    stopOuterPath_.fill();
    // The square's offset is a fixed 3, not the border width.
    text.setFill();
    UIBezierPath::roundedRect(CGRect::make((0.13 * W - 0.5 * H) / 2 + 3, 0.25 * H, 0.5 * H, 0.5 * H), 3).fill();

    playOuterPath_ = UIBezierPath::rect(CGRect::make(0.13 * W + b, b, 0.13 * W, H - 2 * b));
    style::chosenGreen().setFill();
    playOuterPath_.fill();

    const CGRect t = CGRect::make(b + 0.13 * W + b + (0.13 * W - 0.5 * H) / 2, 0.25 * H, 0.5 * H, 0.5 * H);
    UIBezierPath triangle;
    triangle.move({t.minX() + 1.5, t.maxY()});
    triangle.addLine({t.maxX() - 1.5, t.midY() + 1.5});
    triangle.addCurve({t.maxX() - 1.5, t.midY() - 1.5}, {t.maxX(), t.midY()}, {t.maxX(), t.midY()});
    triangle.addLine({t.minX() + 1.5, t.minY()});
    triangle.addCurve({t.minX(), t.minY() + 1.5}, {t.minX(), t.minY()}, {t.minX(), t.minY()});
    triangle.addLine({t.minX(), t.maxY() - 1.5});
    triangle.addCurve({t.minX() + 1.5, t.maxY()}, {t.minX(), t.maxY()}, {t.minX(), t.maxY()});
    triangle.close();
    text.setFill();
    triangle.fill();
    text.setStroke();
    triangle.stroke();

    style::strokeLine({0.13 * W + b, b}, {0.13 * W + b, H - b}, border, 0.5 * b);
    style::strokeLine({b + 0.26 * W, b}, {b + 0.26 * W, H - b}, border, 0.5 * b);

    text.setStroke();
    downOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0.5 * H, 0.07 * W, 0.5 * H));
    auto down = style::downGlyph(CGRect::make(0.9 * W, 0.58 * H, 0.07 * W, 0.3 * H));
    down.lineWidth = b;
    down.stroke();
    upOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0, 0.07 * W, 0.5 * H));
    auto up = style::upGlyph(CGRect::make(0.9 * W, 0.12 * H, 0.07 * W, 0.3 * H));
    up.lineWidth = b;
    up.stroke();

    // A fixed place, whatever the view's size.
    if (fileName) {
        style::placeText(*fileName, CGRect::make(120, 0, 320, 60).insetBy(10, 0),
                         {UIFont::boldSystemFont(24), text, NSParagraphStyle{NSTextAlignment::left}});
    }

    auto frameLine = UIBezierPath::roundedRect(CGRect::make(B.minX() + b / 2, B.minY() + b / 2, W - b, H - b), 3);
    border.setStroke();
    frameLine.lineWidth = b;
    frameLine.stroke();
}

void SXResourcesAudioFileLoaderView::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (!touch || !player_) {
        return;
    }
    const bool wasPlaying = player_->isPlaying();
    const CGPoint p = touch->location(this);
    if (stopOuterPath_.contains(p)) {
        player_->stop();
    }
    if (playOuterPath_.contains(p)) {
        player_->play();
    }
    if (titles_.empty()) {
        return; // nothing to step to
    }
    const std::int64_t previous = currentIndex_;
    bool moved = false;
    if (upOuterPath_.contains(p)) {
        --currentIndex_;
        moved = true;
    }
    if (downOuterPath_.contains(p)) {
        ++currentIndex_;
        moved = true;
    }
    const auto count = static_cast<std::int64_t>(titles_.size());
    if (currentIndex_ < 0) {
        currentIndex_ = count - 1;
    }
    if (currentIndex_ >= count) {
        currentIndex_ = 0;
    }
    if (!moved) {
        return;
    }
    player_->stop();
    loadCurrent(previous);
    if (wasPlaying) {
        player_->play();
    }
    setNeedsDisplay();
}

void SXResourcesAudioFileLoaderView::loadCurrent(std::int64_t previousIndex)
{
    const std::string &name = titles_[static_cast<std::size_t>(currentIndex_)];
    std::string error;
    try {
        player_->load(SXAudioFile::readFileName(name, SXAudioFile::BaseDirectory::resources));
        return;
    } catch (const NSError &e) {
        error = e.description();
    } catch (const std::exception &e) {
        error = e.what();
    }
    // The name shown stays the one the player holds.
    SXLog({"Cannot load " + name + ": " + error});
    currentIndex_ = previousIndex;
}
