#pragma once

// What the word files share: positions of the words in the word list, appending a step,
// the checks every word of outside programs needs, and the four-mode conventions of the
// words that drive a DSP module.

#include "Sonorix/DSP/Saturate.hpp"
#include "Sonorix/Patch/Patcher.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <type_traits>

/// Fills the 206 entries of the word list, the interpreter as every word's user data.
void patch_word_list(patch_word *words, patcher_data *pd);

/// Appends a word step to the program being built; null (after "Memory error") on failure.
patcher_pipe *patcher_append_word(patcher_data *pd, uint32_t type, void *ud);
/// Closes the libraries "fc" collected; called once a destroy pass and its map are gone.
void patcher_close_collected(patcher_data *pd);
void patch_write_number(std::FILE *out, float value);

namespace patch::detail {

/// Step type of the word at `position` in the word list.
constexpr uint32_t wordType(uint32_t position) { return position + 2; }

/// Positions recorded by words of this interpreter (shared functions record one of them).
enum Position : uint32_t {
    mulPos = 0, addPos = 1, subPos = 2, divPos = 3, lbracketPos = 4, rbracketPos = 5,
    bitandPos = 6, bitorPos = 7, bitxorPos = 8, lshiftPos = 9, rshiftPos = 10, modPos = 11,
    absPos = 12, ampdbPos = 18, branchPos = 27, dupPos = 50, dup2Pos = 51, dropPos = 48,
    evalPos = 57, fPos = 59, flPos = 60, fliPos = 61, fcPos = 62, fePos = 63, floorPos = 64,
    fracPos = 69, gen_evalPos = 72, gen_patchPos = 79, getPos = 81, gtPos = 82, inPos = 84,
    invPos = 86, limitPos = 89, loadPos = 91, slistPos = 94, sqrtPos = 95, logPos = 96,
    log10Pos = 97, ltPos = 99, maxPos = 100, minPos = 105, mixPos = 106, mtofPos = 109,
    nePos = 111, pPos = 117, paliasPos = 118, printPos = 132, psetPos = 134, refPos = 140,
    renderPos = 141, rotPos = 146, roundPos = 147, setPos = 156, sgetPos = 158, slickPos = 161,
    swapPos = 167, taliasPos = 171, tbldurPos = 172, tblsizePos = 174, tgetPos = 180,
    tsetPos = 195, varPos = 196, varsetPos = 197, writecodePos = 201, eqPos = 55,
};

inline patcher_data *interpreter(void *ud) { return static_cast<patcher_data *>(ud); }

/// The record of the step now running.
inline void *currentRecord(patcher_data *pd) { return pd->last ? pd->last->ud : nullptr; }

/// Refuses a word that reaches files, libraries or streams inside a sandbox.
inline bool refusedBySandbox(patcher_data *pd, const char *word)
{
    if (!pd->sandbox)
        return false;
    patcher_print(pd, "%s: not allowed here\n", word);
    pd->patch.stack.error++;
    return true;
}

/// Refuses a table size beyond the interpreter's limit.
inline bool refusedSize(patcher_data *pd, const char *word, uint64_t size)
{
    if (size <= pd->max_table_size)
        return false;
    patcher_print(pd, "%s: size out of range\n", word);
    pd->patch.stack.error++;
    return true;
}

/// Refuses a program parsed inside too many others.
inline bool refusedNesting(patcher_data *pd, const char *word)
{
    if (pd->nesting < PATCH_MAX_NESTING)
        return false;
    patcher_print(pd, "%s: programs nested too deeply\n", word);
    pd->patch.stack.error++;
    return true;
}

/// The later passes of a word whose work is done in create mode: init pops every argument of
/// `format` (top first), compute pops its numbers (strings are not pushed then).
inline int popPassArguments(patch_stack *stack, int mode, const char *format)
{
    if (mode != PATCH_INIT && mode != PATCH_COMPUTE)
        return PATCH_OK;
    for (std::size_t i = std::char_traits<char>::length(format); i-- > 0;) {
        if (format[i] != 's')
            patch_stack_pop_float(stack);
        else if (mode == PATCH_INIT)
            patch_stack_pop_string(stack);
    }
    return PATCH_OK;
}

/// Counts, sizes and indices from program numbers: truncation toward zero, saturated, NaN 0.
inline uint32_t toCount(float x) { return sp::detail::saturatingCast<uint32_t>(x); }

/// A word that drives one DSP module through the four run modes. `Module` supplies
///   using Record = sp_<module>;  static constexpr const char *name, *args; (args: "f"/"s"
///   letters, last = top); static constexpr uint32_t type; static constexpr int outputs;
///   static int create(Record **), destroy(Record **);
///   static int init(patcher_data *, Record *, const float *args, const char *const *strings);
///   static void compute(patcher_data *, Record *, const float *args, float *outputs) noexcept;
/// Float arguments arrive in push order; string arguments (init only) likewise.
template <class Module> int moduleWord(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    constexpr std::size_t argCount = std::char_traits<char>::length(Module::args);
    std::array<float, argCount + 1> args{};
    std::array<const char *, argCount + 1> strings{};
    std::array<float, Module::outputs + 1> outs{};
    // Pops every argument, top first, into its push-order place.
    auto popAll = [&](bool withStrings) {
        for (std::size_t i = argCount; i-- > 0;) {
            if (Module::args[i] == 's') {
                if (withStrings)
                    strings[i] = patch_stack_pop_string(stack);
            } else {
                args[i] = patch_stack_pop_float(stack);
            }
        }
    };
    auto pushZeros = [&] {
        for (int i = 0; i < Module::outputs; i++)
            patch_stack_push_float(stack, 0.0f);
    };
    switch (pd->mode) {
    case PATCH_CREATE: {
        typename Module::Record *record = nullptr;
        Module::create(&record);
        if (!patcher_append_word(pd, Module::type, record)) {
            Module::destroy(&record);
            return PATCH_NOTOK;
        }
        if (!record || patch_check_args(stack, Module::args) != PATCH_OK) {
            patcher_print(pd, "Not enough arguments for %s\n", Module::name);
            stack->error++;
            return PATCH_NOTOK;
        }
        popAll(true);
        pushZeros();
        return PATCH_OK;
    }
    case PATCH_INIT: {
        popAll(true);
        if (auto *record = static_cast<typename Module::Record *>(currentRecord(pd))) {
            if (Module::init(pd, record, args.data(), strings.data()) != SP_OK) {
                // A module that refused its arguments is never computed: its outputs read 0.0.
                stack->error++;
                Module::destroy(&record);
                pd->last->ud = nullptr;
            }
        }
        pushZeros();
        return PATCH_OK;
    }
    case PATCH_COMPUTE: {
        popAll(false);
        if (auto *record = static_cast<typename Module::Record *>(currentRecord(pd)))
            Module::compute(pd, record, args.data(), outs.data());
        for (int i = 0; i < Module::outputs; i++)
            patch_stack_push_float(stack, outs[i]);
        return PATCH_OK;
    }
    default: {
        auto *record = static_cast<typename Module::Record *>(currentRecord(pd));
        if (record) {
            Module::destroy(&record);
            pd->last->ud = nullptr;
        }
        return PATCH_OK;
    }
    }
}

/// Writes one argument into a module field: through a parameter reference, as a flag (the
/// truncated value is non-zero) or as it is.
template <class T> void assignField(T &field, float value) noexcept
{
    if constexpr (std::is_pointer_v<T>)
        *field = value;
    else if constexpr (std::is_integral_v<T>)
        field = std::fabs(value) >= 1.0f ? 1 : 0;
    else
        field = value;
}

/// The `Module` of `moduleWord` for a module of one output whose arguments are its fields in
/// stack order, after the signal input when `HasInput`.
template <bool HasInput, class R, auto Create, auto Init, auto Compute, auto Destroy, auto... Fields>
struct FieldModule {
    using Record = R;
    static constexpr int outputs = 1;
    static int create(R **r) { return Create(r); }
    static int destroy(R **r) { return Destroy(r); }
    static int init(patcher_data *pd, R *r, const float *, const char *const *) { return Init(pd->sp, r); }
    static void compute(patcher_data *pd, R *r, const float *args, float *out) noexcept
    {
        std::size_t i = HasInput ? 1 : 0;
        (assignField(r->*Fields, args[i++]), ...);
        float in = HasInput ? args[0] : 0.0f;
        Compute(pd->sp, r, &in, out);
    }
};

} // namespace patch::detail

// The words of this interpreter (one function per word; shared spellings share one).
#define PATCH_WORD(name) int patch_##name(patch_stack *stack, void *ud)
PATCH_WORD(mul); PATCH_WORD(add); PATCH_WORD(sub); PATCH_WORD(div);
PATCH_WORD(lbracket); PATCH_WORD(rbracket); PATCH_WORD(bitand); PATCH_WORD(bitor);
PATCH_WORD(bitxor); PATCH_WORD(lshift); PATCH_WORD(rshift); PATCH_WORD(mod);
PATCH_WORD(abs); PATCH_WORD(ampdb); PATCH_WORD(branch); PATCH_WORD(dup); PATCH_WORD(dup2);
PATCH_WORD(drop); PATCH_WORD(eq); PATCH_WORD(floor); PATCH_WORD(frac); PATCH_WORD(gt);
PATCH_WORD(inv); PATCH_WORD(limit); PATCH_WORD(sqrt); PATCH_WORD(log); PATCH_WORD(log10);
PATCH_WORD(lt); PATCH_WORD(max); PATCH_WORD(min); PATCH_WORD(mix); PATCH_WORD(mtof);
PATCH_WORD(ne); PATCH_WORD(rot); PATCH_WORD(round); PATCH_WORD(swap);
PATCH_WORD(p); PATCH_WORD(pset); PATCH_WORD(palias); PATCH_WORD(get); PATCH_WORD(set);
PATCH_WORD(var); PATCH_WORD(varset); PATCH_WORD(tget); PATCH_WORD(tset); PATCH_WORD(tblsize);
PATCH_WORD(tbldur); PATCH_WORD(talias); PATCH_WORD(ref);
PATCH_WORD(fl); PATCH_WORD(fli); PATCH_WORD(fc); PATCH_WORD(fe); PATCH_WORD(load);
PATCH_WORD(eval); PATCH_WORD(render); PATCH_WORD(gen_eval); PATCH_WORD(gen_patch);
PATCH_WORD(writecode); PATCH_WORD(print); PATCH_WORD(in); PATCH_WORD(slist); PATCH_WORD(sget);
PATCH_WORD(slick);
PATCH_WORD(butlp); PATCH_WORD(buthp); PATCH_WORD(butbp); PATCH_WORD(butbr); PATCH_WORD(tone); PATCH_WORD(atone); PATCH_WORD(dcblk); PATCH_WORD(moogladder); PATCH_WORD(wpkorg35); PATCH_WORD(lpf18); PATCH_WORD(reson); PATCH_WORD(mode); PATCH_WORD(eqfil); PATCH_WORD(pareq); PATCH_WORD(hilbert);
PATCH_WORD(saw); PATCH_WORD(square); PATCH_WORD(triangle); PATCH_WORD(noise); PATCH_WORD(pinknoise); PATCH_WORD(brown); PATCH_WORD(dust); PATCH_WORD(jitter); PATCH_WORD(rspline); PATCH_WORD(randh); PATCH_WORD(randi);
PATCH_WORD(dist); PATCH_WORD(bitcrush); PATCH_WORD(saturator); PATCH_WORD(clip); PATCH_WORD(pdhalf); PATCH_WORD(scale); PATCH_WORD(biscale);
#undef PATCH_WORD
