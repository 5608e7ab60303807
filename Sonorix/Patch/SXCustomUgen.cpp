/*
 * Runs a host-supplied callback as a step of a patch program. The init pass swaps the registered
 * word in the step's slot for a duplicate, checks the arguments against the format and calls the
 * callback once. Compute passes reach that duplicate through the same slot, and the destroy pass
 * releases it. The slot is a raw pointer, so the duplicate has to keep itself alive in between.
 */
#include "Sonorix/Patch/SXCustomUgen.hpp"

SXCustomUgen::SXCustomUgen(std::string name, std::string argTypes, std::any userData, ComputeFunction computeFunction)
    : callComputeFunction(&SXCustomUgen::invoke), name_(std::move(name)), argTypes_(std::move(argTypes)),
      userData_(std::move(userData)), computeFunction_(std::move(computeFunction))
{
}

std::shared_ptr<SXCustomUgen> SXCustomUgen::make(std::string name, std::string argTypes, std::any userData,
                                                 ComputeFunction computeFunction)
{
    return std::make_shared<SXCustomUgen>(std::move(name), std::move(argTypes), std::move(userData),
                                          std::move(computeFunction));
}

std::shared_ptr<SXCustomUgen> SXCustomUgen::duplicate() const
{
    return make(name_, argTypes_, userData_, computeFunction_);
}

int SXCustomUgen::ugenFunction(patcher_data *pd, patch_stack *stack, void **ud)
{
    auto *ugen = static_cast<SXCustomUgen *>(*ud);
    if (!ugen)
        return PATCH_OK;
    switch (pd->mode) {
    case PATCH_INIT: {
        auto copy = ugen->duplicate();
        // This self-reference is what keeps the duplicate alive once the local `copy` goes out of
        // scope.
        copy->heldByStep_ = copy;
        *ud = copy.get();
        if (ugen->heldByStep_) { // a second init pass replaces the step's first duplicate
            auto released = std::move(ugen->heldByStep_);
        }
        ugen = copy.get();
        ugen->stack_.setStack(stack);
        if (patch_check_args(stack, ugen->argTypes_.c_str()) != PATCH_OK) {
            std::fprintf(stack->messages, "Not enough arguments for format '%s' on custom ugen '%s'\n",
                         ugen->argTypes_.c_str(), ugen->name_.c_str());
            if (!stack->error)
                stack->error++;
            return PATCH_NOTOK;
        }
        ugen->callComputeFunction(*ugen);
        return PATCH_OK;
    }
    case PATCH_COMPUTE:
        ugen->callComputeFunction(*ugen);
        return PATCH_OK;
    case PATCH_DESTROY:
        // The registered word does not hold itself, so a step destroyed before its init pass
        // leaves that word alone.
        if (ugen->heldByStep_) {
            *ud = nullptr;
            auto released = std::move(ugen->heldByStep_);
        }
        return PATCH_OK;
    default:
        return PATCH_OK;
    }
}

void SXCustomUgen::invoke(SXCustomUgen &ugen) { ugen.computeFunction_(ugen, ugen.stack_, ugen.userData_); }
