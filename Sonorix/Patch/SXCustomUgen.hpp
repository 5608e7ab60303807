#pragma once

// A word of the patch language whose computation the host supplies: a name, an argument
// format and a callback that pops its arguments and pushes its results through a stack
// adapter. Programs call it with its name and "f" or "fe"; every such step computes with its
// own duplicate, made in the init pass, so per-step user data never leaks between steps.

#include "Sonorix/Patch/Patcher.hpp"

#include <any>
#include <functional>
#include <memory>
#include <string>

/// The interpreter's stack as a custom word sees it. Before `setStack` pops yield 0.0 or
/// none and pushes are dropped, as on a stack whose error flag is raised.
class SXPatchStack {
  public:
    void setStack(patch_stack *stack) { stack_ = stack; }
    float popFloat() { return stack_ ? patch_stack_pop_float(stack_) : 0.0f; }
    const char *popString() { return stack_ ? patch_stack_pop_string(stack_) : nullptr; }
    /// The text is not copied: it must outlive its use on the stack.
    void pushFloat(float value)
    {
        if (stack_)
            patch_stack_push_float(stack_, value);
    }
    void pushString(const char *text)
    {
        if (stack_)
            patch_stack_push_string(stack_, text);
    }

  private:
    patch_stack *stack_ = nullptr;
};

class SXCustomUgen : public std::enable_shared_from_this<SXCustomUgen> {
  public:
    using ComputeFunction = std::function<void(SXCustomUgen &ugen, SXPatchStack &stack, std::any &userData)>;

    static std::shared_ptr<SXCustomUgen> make(std::string name, std::string argTypes, std::any userData,
                                              ComputeFunction computeFunction);

    const std::string &name() const { return name_; }
    const std::string &argTypes() const { return argTypes_; }
    std::any &userData() { return userData_; }
    void setUserData(std::any value) { userData_ = std::move(value); }
    SXPatchStack &stack() { return stack_; }
    void setStack(SXPatchStack stack) { stack_ = stack; }

    /// Same name, format and callback; a copy of the user data (a reference it holds is
    /// shared); a fresh stack adapter.
    std::shared_ptr<SXCustomUgen> duplicate() const;

    /// Calls the callback with this word, its stack adapter and its user data.
    void (*const callComputeFunction)(SXCustomUgen &ugen);

    /// The word function the kernels register for each custom word (user data: the word).
    static int ugenFunction(patcher_data *pd, patch_stack *stack, void **ud);

    SXCustomUgen(std::string name, std::string argTypes, std::any userData, ComputeFunction computeFunction);

  private:
    static void invoke(SXCustomUgen &ugen);

    std::string name_;
    std::string argTypes_;
    std::any userData_;
    ComputeFunction computeFunction_;
    SXPatchStack stack_;
    std::shared_ptr<SXCustomUgen> heldByStep_; // set on the duplicate a program step owns
};

/// What a kernel keeps per custom word: its own copy of the name, the word function and the
/// word itself (kept alive by the node that handed it over).
struct SXCustomUgenInfo {
    std::string name;
    patch_word_fn function;
    std::shared_ptr<SXCustomUgen> userData;
};
