#pragma once

#include <atomic>
#include <functional>
#include <memory>

/// Runs a piece of work and arms a one-shot expiry; a confirmation before the expiry cancels
/// it. Arming always goes through the main queue, so any thread may call in; with `mainThread`
/// the confirmation and both actions run on the main queue too.
///
/// Queued jobs and pending expiries hold the watchdog weakly, and destroying it cancels its
/// pending expiries, so a released watchdog never fires.
class SXMIDITimeout : public std::enable_shared_from_this<SXMIDITimeout> {
  public:
    using Action = std::function<void()>;

    static std::shared_ptr<SXMIDITimeout> make(double timeoutInterval, bool onMainThread, Action success,
                                               Action timeout);
    virtual ~SXMIDITimeout();
    SXMIDITimeout(const SXMIDITimeout &) = delete;
    SXMIDITimeout &operator=(const SXMIDITimeout &) = delete;

    const Action onSuccess;
    const Action onTimeout;
    const double timeoutInterval;
    const bool mainThread;
    /// Confirmations still cancel the expiry, but run no success action.
    std::atomic<bool> disableSuccess{false};
    /// Expiries run no timeout action.
    std::atomic<bool> disableFailure{false};

    /// Arms one more expiry (through the main queue), then runs the work on the calling thread.
    virtual void perform(const std::function<void()> &work);
    /// Cancels every pending expiry and runs the success action.
    virtual void succeed();
    virtual void mainthreadSuccessCall() { succeed(); }
    /// An expiry: runs the timeout action.
    virtual void messageTimeout();

  protected:
    SXMIDITimeout(double timeoutInterval, bool onMainThread, Action success, Action timeout);

  private:
    void confirm();
    void expire();
};
