/*
 * Draws a stop area, a play area, a file name and two arrows, and turns touches on them into
 * player calls. Each draw rebuilds the paths that touchesBegan later tests, so a touch on stop or
 * play counts only after the view has been drawn once. An arrow moves the index, wraps it, stops
 * the player, loads the new file through loadCurrent and restarts playback if it was running
 * before. A failed load gives the index back to the previous title.
 */
#include "SonorixUI/Views/SXResourcesAudioFileLoaderView.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Views/SXLoaderView.hpp"

namespace style = SXLoaderViewStyle;

namespace {
// Titles for a view built without a list. Such a view has no player, so touchesBegan returns early
// and the first title stays on show.
const std::vector<std::string> frameTitles{"File One", "File Two", "File Three"};
} // namespace

std::shared_ptr<SXResourcesAudioFileLoaderView>
SXResourcesAudioFileLoaderView::make(std::shared_ptr<Player> player, std::vector<std::string> filenames,
                                     const CGRect &frame)
{
    // Nothing is loaded here: the index starts at 0, and the view itself loads a file only when an
    // arrow is touched.
    auto view = UIView::make<SXResourcesAudioFileLoaderView>(frame);
    view->player_ = std::move(player);
    view->titles_ = std::move(filenames);
    return view;
}

void SXResourcesAudioFileLoaderView::initWithFrame(const CGRect &frame)
{
    titles_ = frameTitles;
    SXLoaderView::initWithFrame(frame);
}

void SXResourcesAudioFileLoaderView::initWithCoder(const NSCoder &coder)
{
    titles_ = frameTitles;
    SXLoaderView::initWithCoder(coder);
}

void SXResourcesAudioFileLoaderView::draw(const CGRect &)
{
    std::optional<std::string> name;
    // An empty list has no title at index 0; the view is then drawn without a name.
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<std::int64_t>(titles_.size())) {
        name = titles_[static_cast<std::size_t>(currentIndex_)];
    }
    drawFileLoader(UIColor(1, 22 / 255.0, 22 / 255.0, 1), name);
}

void SXResourcesAudioFileLoaderView::drawFileLoader(const UIColor &stopColor, const std::optional<std::string> &fileName)
{
    const CGFloat W = bounds().width(), H = bounds().height(), b = borderWidth();
    const UIColor text = resolvedText();
    const UIColor border = resolvedBorder();

    fillBackground();

    stopOuterPath_ = UIBezierPath::rect(CGRect::make(b, b, 0.13 * W, H - 2 * b));
    stopColor.setFill();
    stopOuterPath_.fill();
    // The square's offset is a fixed 3, not the border width.
    text.setFill();
    // Half the view's height on a side. At 440 × 60 the stop area is 57.2 wide, so the square is
    // 30 and starts at 13.6 + 3 = 16.6.
    UIBezierPath::roundedRect(CGRect::make((0.13 * W - 0.5 * H) / 2 + 3, 0.25 * H, 0.5 * H, 0.5 * H), 3).fill();

    playOuterPath_ = UIBezierPath::rect(CGRect::make(0.13 * W + b, b, 0.13 * W, H - 2 * b));
    style::chosenGreen().setFill();
    playOuterPath_.fill();

    const CGRect t = CGRect::make(b + 0.13 * W + b + (0.13 * W - 0.5 * H) / 2, 0.25 * H, 0.5 * H, 0.5 * H);
    UIBezierPath triangle;
    triangle.move({t.minX() + 1.5, t.maxY()});
    triangle.addLine({t.maxX() - 1.5, t.midY() + 1.5});
    // Both control points lie on the box's edge or corner, so the line leaves 1.5 before the tip
    // and rejoins 1.5 after it, which rounds it. The other two corners are made the same way.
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

    drawArrows();

    // A fixed place, whatever the view's size.
    if (fileName) {
        // The inset leaves the name the stretch from x = 130 to 430.
        style::placeText(*fileName, CGRect::make(120, 0, 320, 60).insetBy(10, 0),
                         {UIFont::boldSystemFont(24), text, NSParagraphStyle{NSTextAlignment::left}});
    }
    strokeBorder();
}

void SXResourcesAudioFileLoaderView::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (!touch || !player_) {
        return;
    }
    // Read before anything below stops the player, because the arrow branch needs to know whether
    // to start it again.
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
    // A flag rather than a comparison of indices: with one title, down goes from 0 to 1 and wraps
    // to 0, and the file is still loaded again.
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
    // With three titles, up from 0 gives -1 and then 2, and down from 2 gives 3 and then 0.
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
    // The index must be in range: touchesBegan has wrapped it and has already returned for an
    // empty list.
    const std::string &name = titles_[static_cast<std::size_t>(currentIndex_)];
    std::string error;
    // Reading and loading share one try, so a failure in either is logged and undone the same way.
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
