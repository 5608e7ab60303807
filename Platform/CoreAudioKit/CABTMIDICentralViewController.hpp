#pragma once

#include "Platform/UIKit/UIViewController.hpp"

#include <string>
#include <vector>

/// The system's picker of Bluetooth MIDI devices: a table of the devices in reach. No radio
/// exists here, so it lists none.
class CABTMIDICentralViewController : public UIViewController {
  public:
    enum class TableStyle : int { plain = 0, grouped = 1 };

    /// As from a nib: a plain table.
    CABTMIDICentralViewController() = default;
    explicit CABTMIDICentralViewController(TableStyle style) : style_(style) {}

    TableStyle tableStyle() const { return style_; }
    /// The names of the devices found.
    virtual std::vector<std::string> devices() const { return {}; }

  private:
    TableStyle style_ = TableStyle::plain;
};
