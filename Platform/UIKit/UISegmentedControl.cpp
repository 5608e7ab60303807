/*
 * Keeps a row of titles with one selected index, maps touches to equal slices of the bounds and
 * paints those slices. A finished touch goes through `segmentAt` to a new selection, a redraw and
 * the value-changed action. Hit-testing and drawing each divide the width by the number of
 * segments, so a change to one needs the same change in the other.
 */
#include "Platform/UIKit/UISegmentedControl.hpp"

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UITouch.hpp"

#include <algorithm>

void UISegmentedControl::insertSegment(const std::string &title, int at)
{
    const auto index = std::clamp(at, 0, numberOfSegments());
    titles_.insert(titles_.begin() + index, title);
    // The selection follows its title: with segment 1 selected, inserting at 0 or 1 makes it 2,
    // while inserting at 2 leaves it. `noSegment` is below every clamped index, so it stays put.
    if (selected_ >= index) {
        ++selected_;
    }
    setNeedsDisplay();
}

std::optional<std::string> UISegmentedControl::titleForSegment(int index) const
{
    if (index < 0 || index >= numberOfSegments()) {
        return std::nullopt;
    }
    return titles_[std::size_t(index)];
}

void UISegmentedControl::setSelectedSegmentIndex(int index)
{
    selected_ = index >= 0 && index < numberOfSegments() ? index : noSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setTitleTextAttributes(const NSStringAttributes &attributes, UIControlState state)
{
    attributes_[state.rawValue] = attributes;
    setNeedsDisplay();
}

std::optional<NSStringAttributes> UISegmentedControl::titleTextAttributes(UIControlState state) const
{
    const auto found = attributes_.find(state.rawValue);
    return found == attributes_.end() ? std::nullopt : std::optional<NSStringAttributes>(found->second);
}

std::optional<int> UISegmentedControl::segmentAt(CGPoint point) const
{
    const CGRect b = bounds();
    if (numberOfSegments() == 0 || !b.contains(point)) {
        return std::nullopt;
    }
    // In a control 300 wide with 3 segments, a point 150 from the left gives 150 / 100, cut to 1.
    // The `min` below keeps a quotient rounded up to the count in the last segment.
    const auto i = int((point.x - b.minX()) / (b.width() / numberOfSegments()));
    return std::min(i, numberOfSegments() - 1);
}

void UISegmentedControl::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    UIControl::touchesEnded(touches, event);
    const auto touch = touches.first();
    if (!touch || !isEnabled()) {
        return;
    }
    // Tapping the segment that is already selected sends the action again.
    if (const auto segment = segmentAt(touch->location(this))) {
        selected_ = *segment;
        setNeedsDisplay();
        sendActions({UIControlEvents::valueChanged});
    }
}

void UISegmentedControl::draw(const CGRect &)
{
    if (numberOfSegments() == 0) {
        return;
    }
    const CGRect b = bounds();
    const CGFloat w = b.width() / numberOfSegments();
    const UIColor tint = tintColor();
    NSStringAttributes text = titleTextAttributes({UIControlState::normal}).value_or(NSStringAttributes{});
    if (!text.font) {
        text.font = UIFont::systemFont(13);
    }
    text.paragraphStyle = NSParagraphStyle{NSTextAlignment::center};
    for (int i = 0; i < numberOfSegments(); ++i) {
        const CGRect segment = CGRect::make(b.minX() + i * w, b.minY(), w, b.height());
        auto outline = UIBezierPath::rect(segment.insetBy(0.5, 0.5));
        if (i == selected_) {
            tint.setFill();
            outline.fill();
        }
        tint.setStroke();
        outline.stroke();
        NSStringAttributes shown = text;
        // The selected title's colour replaces the one from the attributes; for the others the
        // tint is only a fallback.
        if (i == selected_) {
            shown.foregroundColor = UIColor(0, 1);
        } else if (!shown.foregroundColor) {
            shown.foregroundColor = tint;
        }
        const CGFloat lineHeight = shown.font->lineHeight();
        ::draw(titles_[std::size_t(i)], CGRect::make(segment.minX(), segment.midY() - lineHeight / 2, w, lineHeight),
               shown);
    }
}
