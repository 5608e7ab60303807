#pragma once

#include "Platform/Foundation/NSError.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline const std::string AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const std::string AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const std::string AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline const std::string AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const std::string AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline const std::string AVAudioSessionCategoryMultiRoute = "AVAudioSessionCategoryMultiRoute";
inline const std::string AVAudioSessionModeDefault = "AVAudioSessionModeDefault";

inline const std::string AVAudioSessionPortBuiltInSpeaker = "Speaker";
inline const std::string AVAudioSessionPortBuiltInReceiver = "Receiver";
inline const std::string AVAudioSessionPortBuiltInMic = "MicrophoneBuiltIn";
inline const std::string AVAudioSessionPortHeadphones = "Headphones";
inline const std::string AVAudioSessionPortHeadsetMic = "MicrophoneWired";
inline const std::string AVAudioSessionPortBluetoothHFP = "BluetoothHFP";
inline const std::string AVAudioSessionPortBluetoothA2DP = "BluetoothA2DPOutput";
inline const std::string AVAudioSessionPortLineOut = "LineOut";
inline const std::string AVAudioSessionPortUSBAudio = "USBAudio";

inline const std::string AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline const std::string AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline const std::string AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline const std::string AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

struct AVAudioSessionDataSourceDescription {
    std::int64_t dataSourceID = 0;
    std::string dataSourceName;
    friend bool operator==(const AVAudioSessionDataSourceDescription &,
                           const AVAudioSessionDataSourceDescription &) = default;
};

struct AVAudioSessionPortDescription {
    std::string portType;
    std::string portName;
    std::string uid;
    /// No value when the port reports no list at all.
    std::optional<std::vector<AVAudioSessionDataSourceDescription>> dataSources;
    std::optional<int> channelCount;
    /// The data source the port uses now, if it has one selected.
    std::optional<AVAudioSessionDataSourceDescription> selectedDataSource{};
    friend bool operator==(const AVAudioSessionPortDescription &,
                           const AVAudioSessionPortDescription &) = default;
};

struct AVAudioSessionRouteDescription {
    std::vector<AVAudioSessionPortDescription> inputs;
    std::vector<AVAudioSessionPortDescription> outputs;
};

/// The audio session as a model: it holds what it is told, reports the hardware values a test
/// gives it, records every call that changes it, and can be told to fail any such call with an
/// error (thrown as `NSError`) or a raised `NSException`.
class AVAudioSession {
  public:
    struct CategoryOptions {
        std::uint64_t rawValue = 0;

        static constexpr std::uint64_t mixWithOthers = 0x1;
        static constexpr std::uint64_t duckOthers = 0x2;
        static constexpr std::uint64_t allowBluetooth = 0x4;
        static constexpr std::uint64_t defaultToSpeaker = 0x8;
        static constexpr std::uint64_t allowBluetoothA2DP = 0x20;
        static constexpr std::uint64_t allowAirPlay = 0x40;

        bool isEmpty() const { return rawValue == 0; }
        bool isNotEmpty() const { return rawValue != 0; }
        bool contains(std::uint64_t bits) const { return (rawValue & bits) == bits; }
        /// The default textual form, "AVAudioSessionCategoryOptions(rawValue: 1)".
        std::string description() const;
        friend bool operator==(const CategoryOptions &, const CategoryOptions &) = default;
    };

    enum class Operation {
        setCategory,
        setAllowHapticsAndSystemSoundsDuringRecording,
        setPreferredIOBufferDuration,
        setPreferredSampleRate,
        setActive,
        setPreferredInput,
        setInputDataSource,
    };

    struct Call {
        Operation operation;
        /// The arguments as text, for instance "AVAudioSessionCategoryAmbient AVAudioSessionModeDefault 1".
        std::string arguments;
        friend bool operator==(const Call &, const Call &) = default;
    };

    static AVAudioSession &sharedInstance();

    // Operations; each records its call, then fails as told or takes effect.
    void setCategory(const std::string &category, const std::string &mode, CategoryOptions options);
    void setAllowHapticsAndSystemSoundsDuringRecording(bool allow);
    void setPreferredIOBufferDuration(double seconds);
    void setPreferredSampleRate(double sampleRate);
    void setActive(bool active, std::uint64_t options = 0);
    void setPreferredInput(std::optional<AVAudioSessionPortDescription> port);
    void setInputDataSource(std::optional<AVAudioSessionDataSourceDescription> dataSource);

    // State.
    std::string category() const;
    std::string mode() const;
    CategoryOptions categoryOptions() const;
    bool allowHapticsAndSystemSoundsDuringRecording() const;
    double preferredIOBufferDuration() const;
    double preferredSampleRate() const;
    bool isActive() const;
    double ioBufferDuration() const;
    double sampleRate() const;
    AVAudioSessionRouteDescription currentRoute() const;
    /// No value when the session reports no list.
    std::optional<std::vector<AVAudioSessionPortDescription>> availableInputs() const;
    std::optional<AVAudioSessionPortDescription> preferredInput() const;
    std::optional<AVAudioSessionDataSourceDescription> inputDataSource() const;

    // What the hardware reports (tests).
    void setHardwareIOBufferDuration(double seconds);
    void setHardwareSampleRate(double sampleRate);
    void setCurrentRoute(AVAudioSessionRouteDescription route);
    void setAvailableInputs(std::optional<std::vector<AVAudioSessionPortDescription>> inputs);

    // Failures (tests): a failing operation keeps failing until cleared.
    void failWithError(Operation operation, NSError error);
    void failWithException(Operation operation, NSException exception);
    void clearFailure(Operation operation);

    std::vector<Call> calls() const;
    std::vector<Operation> operations() const;
    void clearCalls();
    /// Back to a fresh session: defaults, the built-in speaker route, no failures, no calls.
    void reset();

    AVAudioSession();

  private:
    struct Failure {
        Operation operation;
        std::optional<NSError> error;
        std::optional<NSException> exception;
    };
    // Records the call and throws its failure, if any; with the lock held.
    void enter(Operation operation, std::string arguments);

    mutable std::mutex mutex_;
    std::string category_;
    std::string mode_;
    CategoryOptions options_;
    bool allowHaptics_ = false;
    double preferredIOBufferDuration_ = 0.0;
    double preferredSampleRate_ = 0.0;
    bool active_ = false;
    double ioBufferDuration_ = 0.0;
    double sampleRate_ = 0.0;
    AVAudioSessionRouteDescription route_;
    std::optional<std::vector<AVAudioSessionPortDescription>> availableInputs_;
    std::optional<AVAudioSessionPortDescription> preferredInput_;
    std::optional<AVAudioSessionDataSourceDescription> inputDataSource_;
    std::vector<Failure> failures_;
    std::vector<Call> calls_;
};

std::string describe(AVAudioSession::Operation operation);
