/*
 * Holds the screen's scale and bounds and the device's idiom and machine name as plain values,
 * with a shared instance of each type. The setters only store, so code that has already read a
 * value is not told of a change.
 */
#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <string>

class UIScreen {
  public:
    static UIScreen &main();
    CGFloat scale() const { return scale_; }
    // Zero, negative and NaN scales become 1, so readers may divide by it.
    void setScale(CGFloat s) { scale_ = s > 0 ? s : 1; }
    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect &r) { bounds_ = r; }

  private:
    CGFloat scale_ = 2;
    CGRect bounds_ = CGRect::make(0, 0, 1024, 768);
};

enum class UIUserInterfaceIdiom : int { unspecified = -1, phone = 0, pad = 1, tv = 2, carPlay = 3, mac = 5 };

class UIDevice {
  public:
    static UIDevice &current();
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }
    /// The `machine` field of `uname` unless set.
    const std::string &machineIdentifier() const { return machine_; }
    void setMachineIdentifier(std::string m) { machine_ = std::move(m); }

  private:
    UIDevice();
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::pad;
    std::string machine_;
};
