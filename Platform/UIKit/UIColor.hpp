/*
 * Stores a colour as four components in one CGColor, opaque black by default. No method changes a
 * stored colour: withAlphaComponent builds a new one, and the set methods copy the components into
 * whichever drawing context is current.
 */
#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

/// A colour value with sRGB components.
class UIColor {
  public:
    UIColor() = default;
    UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) : c_{red, green, blue, alpha} {}
    UIColor(CGFloat white, CGFloat alpha) : c_{white, white, white, alpha} {}
    explicit UIColor(const CGColor &c) : c_(c) {}

    // Two values pick the white-and-alpha constructor, so {0, 1} is opaque black; the four-value
    // lists below pick the red, green, blue and alpha one.
    static UIColor black() { return {0, 1}; }
    static UIColor white() { return {1, 1}; }
    // Black with alpha 0, so withAlphaComponent(1) on it gives opaque black.
    static UIColor clear() { return {0, 0}; }
    static UIColor lightGray() { return {2.0 / 3, 1}; }
    static UIColor darkGray() { return {1.0 / 3, 1}; }
    static UIColor gray() { return {0.5, 1}; }
    static UIColor red() { return {1, 0, 0, 1}; }
    static UIColor green() { return {0, 1, 0, 1}; }
    static UIColor blue() { return {0, 0, 1, 1}; }

    UIColor withAlphaComponent(CGFloat a) const { return {c_.red, c_.green, c_.blue, a}; }
    /// Every colour here has components.
    bool getRed(CGFloat &r, CGFloat &g, CGFloat &b, CGFloat &a) const
    {
        r = c_.red;
        g = c_.green;
        b = c_.blue;
        a = c_.alpha;
        return true;
    }
    const CGColor &cgColor() const { return c_; }
    CGFloat alpha() const { return c_.alpha; }

    /// On the current context; nothing without one.
    void setFill() const;
    void setStroke() const;
    void set() const;

    friend bool operator==(const UIColor &, const UIColor &) = default;

  private:
    CGColor c_{0, 0, 0, 1};
};
