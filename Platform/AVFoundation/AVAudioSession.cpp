/*
 * Models the audio session in memory, without touching any audio hardware. Each operation takes
 * the lock, passes through enter, which logs the call and throws any failure set for it, and only
 * then stores its value. The hardware setters bypass enter, so they are neither logged nor made to
 * fail. Readers return copies taken under the same lock.
 */
#include "Platform/AVFoundation/AVAudioSession.hpp"

#include "Platform/Foundation/NumberText.hpp"

std::string AVAudioSession::CategoryOptions::description() const
{
    return "AVAudioSessionCategoryOptions(rawValue: " + std::to_string(rawValue) + ")";
}

std::string describe(AVAudioSession::Operation operation)
{
    using Op = AVAudioSession::Operation;
    switch (operation) {
    case Op::setCategory:
        return "setCategory";
    case Op::setAllowHapticsAndSystemSoundsDuringRecording:
        return "setAllowHapticsAndSystemSoundsDuringRecording";
    case Op::setPreferredIOBufferDuration:
        return "setPreferredIOBufferDuration";
    case Op::setPreferredSampleRate:
        return "setPreferredSampleRate";
    case Op::setActive:
        return "setActive";
    case Op::setPreferredInput:
        return "setPreferredInput";
    case Op::setInputDataSource:
        return "setInputDataSource";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

// Shares its defaults with reset, which replaces the zero rates of the member initialisers with
// 44100 Hz and a matching buffer duration.
AVAudioSession::AVAudioSession()
{
    reset();
}

AVAudioSession &AVAudioSession::sharedInstance()
{
    // Never deleted, so the session stays usable by destructors that run at program exit. The
    // static initialiser runs once, even when threads race to the first call.
    static AVAudioSession *session = new AVAudioSession;
    return *session;
}

void AVAudioSession::reset()
{
    std::lock_guard guard(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    mode_ = AVAudioSessionModeDefault;
    options_ = {};
    allowHaptics_ = false;
    preferredIOBufferDuration_ = 0.0;
    preferredSampleRate_ = 0.0;
    active_ = false;
    sampleRate_ = 44100.0;
    // 1024 frames at 44100 Hz, about 23.2 ms.
    ioBufferDuration_ = 1024.0 / 44100.0;
    // No inputs and one two-channel output. The built-in microphone below is available but not
    // part of the route.
    route_ = {{}, {{AVAudioSessionPortBuiltInSpeaker, "Speaker", "Speaker", std::nullopt, 2}}};
    availableInputs_ = std::vector<AVAudioSessionPortDescription>{
        {AVAudioSessionPortBuiltInMic, "iPhone Microphone", "Built-In Microphone", std::nullopt, 1}};
    preferredInput_.reset();
    inputDataSource_.reset();
    failures_.clear();
    calls_.clear();
}

// The caller must hold mutex_; locking it here again would deadlock, as std::mutex is not
// recursive.
void AVAudioSession::enter(Operation operation, std::string arguments)
{
    // Logged before the failure check, so a call that throws still shows up in calls().
    calls_.push_back({operation, std::move(arguments)});
    // The failWith methods keep at most one failure per operation, so the first match is the only
    // one.
    for (const Failure &failure : failures_) {
        if (failure.operation != operation) {
            continue;
        }
        if (failure.exception) {
            throw *failure.exception;
        }
        // A failure without an exception has an error, since each failWith method fills exactly
        // one of the two. Throwing leaves the caller before it assigns, so the stored state stays
        // as it was, and the guard releases the lock.
        throw *failure.error;
    }
}

void AVAudioSession::setCategory(const std::string &category, const std::string &mode,
                                 CategoryOptions options)
{
    std::lock_guard guard(mutex_);
    // Options are logged as a decimal number: mixWithOthers with defaultToSpeaker (0x1 and 0x8)
    // ends the text with 9.
    enter(Operation::setCategory, category + " " + mode + " " + std::to_string(options.rawValue));
    category_ = category;
    mode_ = mode;
    options_ = options;
}

void AVAudioSession::setAllowHapticsAndSystemSoundsDuringRecording(bool allow)
{
    std::lock_guard guard(mutex_);
    enter(Operation::setAllowHapticsAndSystemSoundsDuringRecording, allow ? "true" : "false");
    allowHaptics_ = allow;
}

// Stores a wish only: ioBufferDuration() goes on reporting the value from reset or
// setHardwareIOBufferDuration.
void AVAudioSession::setPreferredIOBufferDuration(double seconds)
{
    std::lock_guard guard(mutex_);
    enter(Operation::setPreferredIOBufferDuration, Foundation::describe(seconds));
    preferredIOBufferDuration_ = seconds;
}

// Likewise leaves sampleRate() unchanged, which moves only through setHardwareSampleRate or reset.
void AVAudioSession::setPreferredSampleRate(double sampleRate)
{
    std::lock_guard guard(mutex_);
    enter(Operation::setPreferredSampleRate, Foundation::describe(sampleRate));
    preferredSampleRate_ = sampleRate;
}

void AVAudioSession::setActive(bool active, std::uint64_t options)
{
    std::lock_guard guard(mutex_);
    // The options survive only in this text and are not part of the state; setActive(true) logs
    // "true 0".
    enter(Operation::setActive, std::string(active ? "true" : "false") + " " + std::to_string(options));
    active_ = active;
}

void AVAudioSession::setPreferredInput(std::optional<AVAudioSessionPortDescription> port)
{
    std::lock_guard guard(mutex_);
    // Only the name is logged, so two ports with the same name and different uids look alike in
    // calls(). The port must be read here, before it is moved from below.
    enter(Operation::setPreferredInput, port ? port->portName : "nil");
    // No value clears the preference. The current route is not changed either way.
    preferredInput_ = std::move(port);
}

void AVAudioSession::setInputDataSource(std::optional<AVAudioSessionDataSourceDescription> dataSource)
{
    std::lock_guard guard(mutex_);
    // As with ports, the log holds the name alone, or "nil" when the choice is cleared.
    enter(Operation::setInputDataSource, dataSource ? dataSource->dataSourceName : "nil");
    inputDataSource_ = std::move(dataSource);
}

// Defines a reader that copies the member under the lock, so the result stays valid after later
// changes. Two reads lock separately, and another thread may change the session between them. A
// type with a comma outside parentheses, such as a map's, would be split into two macro arguments.
#define SX_SESSION_READ(type, name, member)                                                                  \
    type AVAudioSession::name() const                                                                        \
    {                                                                                                        \
        std::lock_guard guard(mutex_);                                                                       \
        return member;                                                                                       \
    }

SX_SESSION_READ(std::string, category, category_)
SX_SESSION_READ(std::string, mode, mode_)
SX_SESSION_READ(AVAudioSession::CategoryOptions, categoryOptions, options_)
SX_SESSION_READ(bool, allowHapticsAndSystemSoundsDuringRecording, allowHaptics_)
SX_SESSION_READ(double, preferredIOBufferDuration, preferredIOBufferDuration_)
SX_SESSION_READ(double, preferredSampleRate, preferredSampleRate_)
SX_SESSION_READ(bool, isActive, active_)
SX_SESSION_READ(double, ioBufferDuration, ioBufferDuration_)
SX_SESSION_READ(double, sampleRate, sampleRate_)
SX_SESSION_READ(AVAudioSessionRouteDescription, currentRoute, route_)
SX_SESSION_READ(std::optional<std::vector<AVAudioSessionPortDescription>>, availableInputs, availableInputs_)
SX_SESSION_READ(std::optional<AVAudioSessionPortDescription>, preferredInput, preferredInput_)
SX_SESSION_READ(std::optional<AVAudioSessionDataSourceDescription>, inputDataSource, inputDataSource_)
SX_SESSION_READ(std::vector<AVAudioSession::Call>, calls, calls_)

#undef SX_SESSION_READ

std::vector<AVAudioSession::Operation> AVAudioSession::operations() const
{
    // In call order, repeats and failed calls included.
    std::lock_guard guard(mutex_);
    std::vector<Operation> out;
    for (const Call &call : calls_) {
        out.push_back(call.operation);
    }
    return out;
}

// Sets what ioBufferDuration() reports and leaves the preferred duration alone.
void AVAudioSession::setHardwareIOBufferDuration(double seconds)
{
    std::lock_guard guard(mutex_);
    ioBufferDuration_ = seconds;
}

void AVAudioSession::setHardwareSampleRate(double sampleRate)
{
    std::lock_guard guard(mutex_);
    sampleRate_ = sampleRate;
}

// Replaces the route as a whole, inputs and outputs together. The available inputs and the
// preferred input are not adjusted to it.
void AVAudioSession::setCurrentRoute(AVAudioSessionRouteDescription route)
{
    std::lock_guard guard(mutex_);
    route_ = std::move(route);
}

// No value means that the session reports no list, which callers can tell apart from an empty one.
void AVAudioSession::setAvailableInputs(std::optional<std::vector<AVAudioSessionPortDescription>> inputs)
{
    std::lock_guard guard(mutex_);
    availableInputs_ = std::move(inputs);
}

void AVAudioSession::failWithError(Operation operation, NSError error)
{
    std::lock_guard guard(mutex_);
    // Drops any earlier failure of this operation, error or exception, so the latest one set wins.
    std::erase_if(failures_, [&](const Failure &f) { return f.operation == operation; });
    failures_.push_back({operation, std::move(error), std::nullopt});
}

// Replaces an error set by failWithError for the same operation, and the other way round.
void AVAudioSession::failWithException(Operation operation, NSException exception)
{
    std::lock_guard guard(mutex_);
    std::erase_if(failures_, [&](const Failure &f) { return f.operation == operation; });
    failures_.push_back({operation, std::nullopt, std::move(exception)});
}

// Does nothing when no failure is set for the operation.
void AVAudioSession::clearFailure(Operation operation)
{
    std::lock_guard guard(mutex_);
    std::erase_if(failures_, [&](const Failure &f) { return f.operation == operation; });
}

// Empties the log only; failures that were set stay in force, while reset drops both.
void AVAudioSession::clearCalls()
{
    std::lock_guard guard(mutex_);
    calls_.clear();
}
