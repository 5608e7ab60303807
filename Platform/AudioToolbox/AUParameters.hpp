#pragma once

// Parameter trees: parameters grouped under a tree, looked up by identifier or address, with
// the implementor's callbacks (inherited from the nearest ancestor that sets them) and
// observers identified by tokens. Values are never clamped to the published range.

#include "Platform/AudioToolbox/AURenderEvent.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class AudioUnitParameterUnit : uint32_t {
    Generic = 0,
    Indexed = 1,
    Boolean = 2,
    Percent = 3,
    Seconds = 4,
    SampleFrames = 5,
    Phase = 6,
    Rate = 7,
    Hertz = 8,
    Cents = 9,
    RelativeSemiTones = 10,
    MIDINoteNumber = 11,
    MIDIController = 12,
    Decibels = 13,
    LinearGain = 14,
    Degrees = 15,
    EqualPowerCrossfade = 16,
    MixerFaderCurve1 = 17,
    Pan = 18,
    Meters = 19,
    AbsoluteCents = 20,
    Octaves = 21,
    BPM = 22,
    Beats = 23,
    Milliseconds = 24,
    Ratio = 25,
    CustomUnit = 26,
};

using AudioUnitParameterOptions = uint32_t;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CanRamp = 0x02000000;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsHighResolution = 0x00800000;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayLogarithmic = 0x00400000;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_NonRealTime = 0x01000000;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsReadable = 0x40000000;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsWritable = 0x80000000;

class AUParameter;
class AUParameterGroup;

using AUParameterObserver = std::function<void(AUParameterAddress, AUValue)>;
using AUParameterObserverToken = uint64_t;
using AUImplementorValueObserver = std::function<void(AUParameter &, AUValue)>;
using AUImplementorValueProvider = std::function<AUValue(AUParameter &)>;
using AUImplementorStringFromValueCallback =
    std::function<std::string(AUParameter &, std::optional<AUValue>)>;

class AUParameterNode : public std::enable_shared_from_this<AUParameterNode> {
  public:
    virtual ~AUParameterNode() = default;

    const std::string &identifier() const { return identifier_; }
    const std::string &displayName() const { return displayName_; }
    /// Identifiers from the tree's first level down to this node, joined with ".".
    std::string keyPath() const;
    std::shared_ptr<AUParameterGroup> parent() const { return parent_.lock(); }

    /// Called with (address, value) whenever a parameter at or below this node is set; the
    /// token removes it again.
    AUParameterObserverToken tokenByAddingParameterObserver(AUParameterObserver observer);
    void removeParameterObserver(AUParameterObserverToken token);

    void setImplementorValueObserver(AUImplementorValueObserver observer);
    void setImplementorValueProvider(AUImplementorValueProvider provider);
    void setImplementorStringFromValueCallback(AUImplementorStringFromValueCallback callback);
    AUImplementorValueObserver implementorValueObserver() const;
    AUImplementorValueProvider implementorValueProvider() const;
    AUImplementorStringFromValueCallback implementorStringFromValueCallback() const;

  protected:
    AUParameterNode(std::string identifier, std::string displayName);
    friend class AUParameterGroup;
    friend class AUParameter;

    // The nearest callback of this node or its ancestors. Shared, not copied: a parameter may be
    // set on a render thread, and copying a callback that holds captures would allocate.
    template <class Callback> using Shared = std::shared_ptr<const Callback>;
    Shared<AUImplementorValueObserver> findValueObserver() const;
    Shared<AUImplementorValueProvider> findValueProvider() const;
    Shared<AUImplementorStringFromValueCallback> findStringFromValueCallback() const;
    void notifyObservers(AUParameterAddress address, AUValue value,
                         AUParameterObserverToken originator) const;

  private:
    std::string identifier_;
    std::string displayName_;
    std::weak_ptr<AUParameterGroup> parent_;
    mutable std::mutex mutex_;
    Shared<AUImplementorValueObserver> valueObserver_;
    Shared<AUImplementorValueProvider> valueProvider_;
    Shared<AUImplementorStringFromValueCallback> stringFromValue_;
    std::vector<std::pair<AUParameterObserverToken, AUParameterObserver>> observers_;
};

class AUParameter : public AUParameterNode {
  public:
    AUParameterAddress address() const { return address_; }
    AUValue minValue() const { return minValue_; }
    AUValue maxValue() const { return maxValue_; }
    AudioUnitParameterUnit unit() const { return unit_; }
    const std::optional<std::string> &unitName() const { return unitName_; }
    AudioUnitParameterOptions flags() const { return flags_; }
    const std::vector<std::string> &valueStrings() const { return valueStrings_; }
    const std::vector<AUParameterAddress> &dependentParameters() const { return dependentParameters_; }

    /// The implementor's provider answers when there is one, else the last value set.
    AUValue value();
    /// Stores the value, tells the implementor's observer, then every observer.
    void setValue(AUValue value);
    /// As setValue, but the observer with the originator's token is not told.
    void setValue(AUValue value, AUParameterObserverToken originator);
    /// Display text of a value, or of the current value when none is given.
    std::string stringFromValue(std::optional<AUValue> value = std::nullopt);

  private:
    friend class AUParameterTree;
    AUParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue min,
                AUValue max, AudioUnitParameterUnit unit, std::optional<std::string> unitName,
                AudioUnitParameterOptions flags, std::vector<std::string> valueStrings,
                std::vector<AUParameterAddress> dependentParameters);
    void store(AUValue value, std::optional<AUParameterObserverToken> originator);

    AUParameterAddress address_;
    AUValue minValue_;
    AUValue maxValue_;
    AudioUnitParameterUnit unit_;
    std::optional<std::string> unitName_;
    AudioUnitParameterOptions flags_;
    std::vector<std::string> valueStrings_;
    std::vector<AUParameterAddress> dependentParameters_;
    std::atomic<AUValue> value_{0.0f};
};

class AUParameterGroup : public AUParameterNode {
  public:
    const std::vector<std::shared_ptr<AUParameterNode>> &children() const { return children_; }
    /// Every parameter at or below this group, depth first.
    std::vector<std::shared_ptr<AUParameter>> allParameters() const;
    /// The child with this identifier, or null.
    std::shared_ptr<AUParameterNode> valueForKey(const std::string &key) const;
    /// Follows identifiers separated by "." down the groups, or null.
    std::shared_ptr<AUParameterNode> valueForKeyPath(const std::string &keyPath) const;

  protected:
    friend class AUParameterTree;
    AUParameterGroup(std::string identifier, std::string name);
    void adopt(std::vector<std::shared_ptr<AUParameterNode>> children);

  private:
    std::vector<std::shared_ptr<AUParameterNode>> children_;
};

class AUParameterTree : public AUParameterGroup {
  public:
    /// The first parameter with this address, or null.
    std::shared_ptr<AUParameter> parameterWithAddress(AUParameterAddress address) const;

    static std::shared_ptr<AUParameter>
    createParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue min,
                    AUValue max, AudioUnitParameterUnit unit,
                    std::optional<std::string> unitName = std::nullopt, AudioUnitParameterOptions flags = 0,
                    std::vector<std::string> valueStrings = {},
                    std::vector<AUParameterAddress> dependentParameters = {});
    static std::shared_ptr<AUParameterGroup>
    createGroup(std::string identifier, std::string name,
                std::vector<std::shared_ptr<AUParameterNode>> children);
    static std::shared_ptr<AUParameterTree>
    createTree(std::vector<std::shared_ptr<AUParameterNode>> children);

  private:
    AUParameterTree();
};
