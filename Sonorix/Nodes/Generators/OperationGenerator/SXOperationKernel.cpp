/*
 * Guards one interpreter shared by a control thread, which builds, recompiles and cleans it, and a
 * render thread, which computes with it. Control operations that touch the interpreter do so under
 * a Hold, while a render call brackets its work with enterRender and leaveRender. Text and custom
 * words are only stored until init or recompile uses them. Parameters take a separate path through
 * atomics, so setting or reading them needs neither the lock nor a wait.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationKernel.hpp"

#include <algorithm>
#include <thread>

// The lock is taken before the flag is raised, and the destructor lowers the flag before the lock
// goes, so one holder cannot clear the flag of another. The mutex is not recursive: code running
// under a Hold must not call storePatch, addCustomUgen or anything that takes a second Hold.
class SXOperationKernel::Hold {
  public:
    explicit Hold(SXOperationKernel &kernel) : kernel_(kernel), lock_(kernel.control_)
    {
        // Raise own flag, then read the other side's: enterRender does the same in mirror image.
        // Sequential consistency guarantees that at least one side sees the other; with weaker
        // orders both could read false and use the interpreter together.
        kernel_.holding_.store(true, std::memory_order_seq_cst);
        // A render call lasts one buffer at most, so this wait ends.
        while (kernel_.inRender_.load(std::memory_order_seq_cst)) {
            std::this_thread::yield();
        }
    }
    ~Hold() { kernel_.holding_.store(false, std::memory_order_seq_cst); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

  private:
    SXOperationKernel &kernel_;
    std::lock_guard<std::mutex> lock_;
};

SXOperationKernel::SXOperationKernel()
{
    for (int n = 0; n < parameterCount; ++n) {
        hostValues_[n].store(0.0f, std::memory_order_relaxed);
        published_[n].store(0.0f, std::memory_order_relaxed);
    }
}

SXOperationKernel::~SXOperationKernel()
{
    if (built_) {
        patcher_clean(&pd_);
    }
}

bool SXOperationKernel::enterRender() noexcept
{
    inRender_.store(true, std::memory_order_seq_cst);
    if (holding_.load(std::memory_order_seq_cst)) {
        // Lowered again before giving up, or the holder would go on waiting for a call that does
        // no work.
        inRender_.store(false, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

void SXOperationKernel::registerCustomUgens(patcher_data *pd, void *kernel)
{
    // The interpreter receives raw pointers, and the shared pointers kept in customUgens_ keep
    // those objects alive while it may call them.
    for (const auto &info : static_cast<SXOperationKernel *>(kernel)->customUgens_) {
        patcher_ftmap_add_function(pd, info.name, info.function, info.userData.get());
    }
}

void SXOperationKernel::init(int32_t channelCount, double rate)
{
    const Hold hold(*this);
    SXModuleKernel::init(channelCount, rate);
    // Every allocation builds anew: the earlier interpreter is cleaned, not leaked.
    if (built_) {
        patcher_clean(&pd_);
        built_ = false;
    }
    pd_ = patcher_data{};
    patcher_register(&pd_);
    patcher_init(&pd_);
    built_ = true;
    // Words are registered before the parse so that the text can use them, and the init pass comes
    // last because it runs over the parsed program.
    registerCustomUgens(&pd_, this);
    pd_.sp = sp;
    if (patchCode_) {
        patcher_parse_string(&pd_, *patchCode_);
        patcher_compute(&pd_, PATCH_INIT);
    }
}

void SXOperationKernel::storePatch(const std::string &text)
{
    const std::lock_guard lock(control_);
    patchCode_ = text;
}

void SXOperationKernel::addCustomUgen(const std::shared_ptr<SXCustomUgen> &ugen)
{
    if (!ugen) {
        return;
    }
    const std::lock_guard lock(control_);
    // Compared by object: the same ugen added twice is held once.
    const bool held = std::any_of(customUgens_.begin(), customUgens_.end(),
                                  [&](const SXCustomUgenInfo &info) { return info.userData == ugen; });
    if (!held) {
        customUgens_.push_back({ugen->name(), &SXCustomUgen::ugenFunction, ugen});
    }
}

void SXOperationKernel::recompile()
{
    const Hold hold(*this);
    if (!built_ || !patchCode_) {
        return;
    }
    // The registration function goes along with this as its argument, so the custom words can be
    // registered for the new program too.
    patcher_recompile_string_v2(&pd_, *patchCode_, this, &SXOperationKernel::registerCustomUgens);
}

void SXOperationKernel::clean()
{
    const Hold hold(*this);
    if (built_) {
        patcher_clean(&pd_);
        built_ = false;
    }
}

std::array<float, SXOperationKernel::parameterCount> SXOperationKernel::parameters() const
{
    std::array<float, parameterCount> out{};
    for (int n = 0; n < parameterCount; ++n) {
        out[n] = published_[n].load(std::memory_order_relaxed);
    }
    return out;
}

void SXOperationKernel::setParameters(const std::vector<double> &values)
{
    for (int n = 0; n < parameterCount; ++n) {
        const float value = std::size_t(n) < values.size() ? float(values[n]) : 0.0f;
        hostValues_[n].store(value, std::memory_order_relaxed);
        // Published at once, so parameters() returns the new values even if no render call has
        // adopted them yet.
        published_[n].store(value, std::memory_order_relaxed);
    }
    // Raised after the values are written; the release pairs with the acquire in adoptHostValues,
    // so a render thread that sees the flag also sees those values.
    hostWrote_.store(true, std::memory_order_release);
}

void SXOperationKernel::adoptHostValues() noexcept
{
    // The plain load spares the usual frame an atomic exchange. The flag is cleared before the
    // values are copied, so a host write landing during the copy raises it again and is picked up
    // by the next frame.
    if (!hostWrote_.load(std::memory_order_relaxed) || !hostWrote_.exchange(false, std::memory_order_acquire)) {
        return;
    }
    for (int n = 0; n < parameterCount; ++n) {
        values_[n] = hostValues_[n].load(std::memory_order_relaxed);
    }
}

void SXOperationKernel::publishParameters() noexcept
{
    // A host write not yet adopted stays what the host reads.
    if (hostWrote_.load(std::memory_order_acquire)) {
        return;
    }
    for (int n = 0; n < parameterCount; ++n) {
        published_[n].store(values_[n], std::memory_order_relaxed);
    }
}
