#pragma once

// What panels and pickers treat alike: a control bound to a parameter, one taking part in MIDI
// learn, and one with a value and a callback.

#include <cstdint>
#include <functional>
#include <memory>

class TessalyPianoParameter;
class UIView;

using ControlCallback = std::function<void(double)>;

class ParameterController {
  public:
    virtual ~ParameterController() = default;
    virtual std::shared_ptr<TessalyPianoParameter> parameter() const = 0;
    virtual void setParameter(std::shared_ptr<TessalyPianoParameter> parameter) = 0;
    virtual const ControlCallback &callback() const = 0;
    virtual void setCallback(ControlCallback callback) = 0;
};

class MIDILearnable {
  public:
    virtual ~MIDILearnable() = default;
    virtual std::uint8_t midiCC() const = 0;
    virtual void setMidiCC(std::uint8_t cc) = 0;
    virtual bool midiLearnMode() const = 0;
    virtual void setMidiLearnMode(bool on) = 0;
    virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;
};

class SXZorvaneControl {
  public:
    virtual ~SXZorvaneControl() = default;
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
    virtual const ControlCallback &callback() const = 0;
    virtual void setCallback(ControlCallback callback) = 0;
};
