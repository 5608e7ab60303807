#pragma once

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

/// The value controls' base: one named value with its range, taper, format, discrete values
/// and callback, kept in step with its normalised position `val`. Draws nothing itself.
class SXPropertyControl : public UIView {
  public:
    using Callback = std::function<void(double)>;
    /// What the designated initialiser is given.
    struct Setup {
        std::string property;
        double value = 0;
        SXClosedRange<double> range{0, 1};
        double taper = 1;
        std::string format;
        Callback callback;
    };

    /// The value and `initialValue` stored as given (no clamping), `val` from them.
    static std::shared_ptr<SXPropertyControl> make(const std::string &property, double value,
                                                   const SXClosedRange<double> &range, double taper,
                                                   const std::string &format, const CGRect &frame,
                                                   Callback callback);

    SXPropertyControl() = default;
    explicit SXPropertyControl(Setup setup);

    void initWithFrame(const CGRect &frame) override;

    double initialValue() const { return initialValue_; }
    virtual double value() const { return value_; }
    /// Clamps into the range, snaps to the nearest discrete value, normalises, redraws.
    virtual void setValue(double v);
    virtual double val() const { return val_; }
    virtual void setVal(double v);
    virtual SXClosedRange<double> range() const { return range_; }
    /// Re-normalises the unchanged value (which may then lie outside 0…1) and redraws.
    virtual void setRange(const SXClosedRange<double> &r);
    virtual double taper() const { return taper_; }
    virtual void setTaper(double t) { taper_ = t; }
    virtual const std::string &property() const { return property_; }
    virtual void setProperty(const std::string &p) { property_ = p; }
    virtual const std::string &format() const { return format_; }
    virtual void setFormat(const std::string &f) { format_ = f; }
    virtual CGFloat fontSize() const { return fontSize_; }
    virtual void setFontSize(CGFloat s) { fontSize_ = s; }
    virtual const Callback &callback() const { return callback_; }
    virtual void setCallback(Callback c) { callback_ = std::move(c); }
    virtual const std::vector<double> &discreteValues() const { return discreteValues_; }
    virtual void setDiscreteValues(std::vector<double> v) { discreteValues_ = std::move(v); }
    virtual bool isDragging() const { return isDragging_; }
    virtual void setIsDragging(bool d) { isDragging_ = d; }
    virtual CGPoint lastTouch() const { return lastTouch_; }
    virtual void setLastTouch(CGPoint p) { lastTouch_ = p; }

    /// A uniformly drawn value of the range through the update rule; calls nothing back.
    virtual double randomize();

    /// The value printed with `format`; a format that does not take one number prints
    /// "%0.3f" (logged once).
    std::string valueText();

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

  protected:
    /// The value of a position with the range and taper, through the update rule.
    void setValueFromPosition(double position);

  private:
    std::optional<Setup> setup_;
    double initialValue_ = 0;
    double value_ = 0;
    double val_ = 0;
    SXClosedRange<double> range_{0, 1};
    double taper_ = 1;
    std::string property_ = "Property";
    std::string format_ = "%0.3f";
    CGFloat fontSize_ = 20;
    Callback callback_ = [](double) {};
    std::vector<double> discreteValues_;
    bool isDragging_ = false;
    CGPoint lastTouch_{0, 0};
    bool formatWarned_ = false;
};

/// The message of a drawing pass that finds no current context.
void SXLogNoGraphicsContext(const std::source_location &place = std::source_location::current());
