#pragma once

// The callbacks of the file-playing kernels. Completion and loop callbacks run on the render
// thread inside the render call: they are handed over without a lock and a replaced one is
// freed on the setting thread once no render call can still use it. The load completion runs
// on the loading thread.

#include "Sonorix/Core/SXRenderHandover.hpp"

#include <functional>
#include <memory>
#include <mutex>

struct SXPlayCallbacks {
    using Callback = std::function<void()>;

    void setCompletionHandler(Callback callback) { publish(completion, std::move(callback)); }
    void setLoopCallback(Callback callback) { publish(loop, std::move(callback)); }
    void setLoadCompletionHandler(Callback callback)
    {
        const std::lock_guard guard(loadLock);
        loadCompletion = std::move(callback);
    }
    /// Off the render thread.
    void callLoadCompletion()
    {
        Callback callback;
        {
            const std::lock_guard guard(loadLock);
            callback = loadCompletion;
        }
        if (callback) {
            callback();
        }
    }

    /// Render thread, inside a bracketed call.
    void callCompletion() noexcept { call(completion); }
    void callLoop() noexcept { call(loop); }
    void beginCycle() noexcept
    {
        completion.beginCycle();
        loop.beginCycle();
    }
    void endCycle() noexcept
    {
        completion.endCycle();
        loop.endCycle();
    }

  private:
    static void publish(SXRenderHandover<Callback> &slot, Callback callback)
    {
        slot.publish(callback ? std::make_unique<Callback>(std::move(callback)) : nullptr);
    }
    static void call(SXRenderHandover<Callback> &slot) noexcept
    {
        if (Callback *callback = slot.current()) {
            (*callback)();
        }
    }

    SXRenderHandover<Callback> completion;
    SXRenderHandover<Callback> loop;
    std::mutex loadLock;
    Callback loadCompletion;
};
