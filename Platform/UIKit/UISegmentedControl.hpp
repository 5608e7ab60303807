#pragma once

// A row of titled segments, at most one selected: a tap selects the segment under the finger and
// sends value-changed; setting the selection sends nothing.

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIControl.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

class UISegmentedControl : public UIControl {
  public:
    static constexpr int noSegment = -1;

    void insertSegment(const std::string &title, int at);
    int numberOfSegments() const { return int(titles_.size()); }
    /// None outside the segments.
    std::optional<std::string> titleForSegment(int index) const;
    int selectedSegmentIndex() const { return selected_; }
    /// An index outside the segments selects none.
    void setSelectedSegmentIndex(int index);
    void setTitleTextAttributes(const NSStringAttributes &attributes, UIControlState state);
    std::optional<NSStringAttributes> titleTextAttributes(UIControlState state) const;

    /// The segment at a point of the control (equal widths), none outside.
    std::optional<int> segmentAt(CGPoint point) const;
    void draw(const CGRect &rect) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

  private:
    std::vector<std::string> titles_;
    std::map<unsigned, NSStringAttributes> attributes_;
    int selected_ = noSegment;
};
