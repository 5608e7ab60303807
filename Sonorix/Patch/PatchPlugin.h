/* The plain-C face of the patch interpreter: what a word library loaded by "fl" or "fli"
 * sees. A library exports
 *     patch_word_fn patch_return_ugen(void);                        (for "fl")
 *     int patch_return_ugen_multi(int index, patch_word_fn *word);  (for "fli", PATCH_OK on success)
 * and its word function is called once per step and pass with the interpreter, the stack and
 * the address of the step's user-data slot. The host program must export its symbols
 * (link it with -rdynamic) for a library to call the functions below. */
#ifndef SONORIX_PATCH_PLUGIN_H
#define SONORIX_PATCH_PLUGIN_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PATCH_NOTOK = 4, PATCH_OK = 5 };
enum { PATCH_CREATE = 0, PATCH_INIT = 1, PATCH_COMPUTE = 2, PATCH_DESTROY = 3 };
enum { PATCH_STACK_SIZE = 32 };

typedef struct patch_stack_entry {
    float fval;
    const char *sval;
    int32_t type; /* 0 number, 1 string */
} patch_stack_entry;

typedef struct patch_stack {
    int32_t pos;     /* entries in use, 0 to PATCH_STACK_SIZE */
    uint32_t error;  /* raised: pops yield 0.0 or none, pushes are dropped */
    patch_stack_entry stack[PATCH_STACK_SIZE];
    FILE *messages;  /* where the stack and the dictionary complain; standard error by default */
} patch_stack;

typedef struct patcher_data patcher_data;

typedef int (*patch_word_fn)(patcher_data *pd, patch_stack *stack, void **ud);

int patch_stack_push_float(patch_stack *stack, float value);
int patch_stack_push_string(patch_stack *stack, const char *text);
float patch_stack_pop_float(patch_stack *stack);
const char *patch_stack_pop_string(patch_stack *stack);
int patch_check_args(patch_stack *stack, const char *format);
/* The run mode of the pass now running (PATCH_CREATE … PATCH_DESTROY). */
int patcher_get_mode(const patcher_data *pd);

#ifdef __cplusplus
}
#endif

#endif
