/* A word library for the interpreter's tests: "fl" gets a word that pushes 42 in every pass
 * but destroy; "fli" gets, at index 0, a word that adds 1 to the top number (any other index
 * fails). */
#include "Sonorix/Patch/PatchPlugin.h"

static int push42(patcher_data *pd, patch_stack *stack, void **ud)
{
    (void)ud;
    if (patcher_get_mode(pd) != PATCH_DESTROY)
        patch_stack_push_float(stack, 42.0f);
    return PATCH_OK;
}

static int addOne(patcher_data *pd, patch_stack *stack, void **ud)
{
    (void)ud;
    if (patcher_get_mode(pd) != PATCH_DESTROY)
        patch_stack_push_float(stack, patch_stack_pop_float(stack) + 1.0f);
    return PATCH_OK;
}

patch_word_fn patch_return_ugen(void) { return push42; }

int patch_return_ugen_multi(int index, patch_word_fn *word)
{
    if (index != 0)
        return PATCH_NOTOK;
    *word = addOne;
    return PATCH_OK;
}
