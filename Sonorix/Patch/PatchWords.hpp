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
#include <utility>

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

/// Create mode of a word without a record: appends its step and checks the format. A failed
/// check prints `message` and raises the flag; PATCH_OK when the arguments are there.
inline int appendChecked(patcher_data *pd, uint32_t position, const char *format, const char *message)
{
    if (!patcher_append_word(pd, wordType(position), nullptr))
        return PATCH_NOTOK;
    if (patch_check_args(&pd->patch.stack, format) == PATCH_OK)
        return PATCH_OK;
    patcher_print(pd, "%s", message);
    pd->patch.stack.error++;
    return PATCH_NOTOK;
}

/// Pops the arguments of `format`, top first, into their push-order places: numbers into
/// `args`, strings into `strings` (left alone, and not popped, when it is null).
inline void popArguments(patch_stack *stack, const char *format, float *args, const char **strings)
{
    for (std::size_t i = std::char_traits<char>::length(format); i-- > 0;) {
        if (format[i] != 's')
            args[i] = patch_stack_pop_float(stack);
        else if (strings)
            strings[i] = patch_stack_pop_string(stack);
    }
}

/// Counts, sizes and indices from program numbers: truncation toward zero, saturated, NaN 0.
inline uint32_t toCount(float x) { return sp::detail::saturatingCast<uint32_t>(x); }

/// Refuses a module buffer of `samples` beyond the interpreter's limit, counted with the
/// saturating conversion ("<word>: size out of range\n"); the word's init then fails.
inline bool bufferFits(patcher_data *pd, const char *word, double samples)
{
    return !refusedSize(pd, word, sp::detail::saturatingCast<uint64_t>(samples));
}

/// Samples in `seconds` at the context's rate.
inline double samplesIn(const patcher_data *pd, float seconds) { return double(seconds) * pd->sp->sample_rate; }

/// Looks a table up for a word; an unknown name (reported by the lookup) raises the flag.
inline sp_ftbl *lookUp(patcher_data *pd, const char *name)
{
    sp_ftbl *ft = nullptr;
    if (patcher_ftmap_search(pd, name ? name : "", &ft) == PATCH_OK)
        return ft;
    pd->patch.stack.error++;
    return nullptr;
}

/// A word that drives one DSP module through the four run modes. `Module` supplies
///   using Record;  static constexpr const char *name, *args; (args: "f"/"s" letters,
///   last = top); static constexpr uint32_t type; static constexpr int outputs;
///   static int create(Record **) or create(patcher_data *, Record **); destroy(Record **);
///   static int init(patcher_data *, Record *, const float *args, const char *const *strings);
///   static void compute(patcher_data *, Record *, const float *args, float *outputs) noexcept;
/// and, where the word departs from the conventions:
///   errFirst (returns NOT OK at once while the flag is raised), message (the failed-check
///   text; "" prints nothing), appendAfterCheck, made(pd, record, args, strings) (create-time
///   work after the pops, PATCH_OK or not; madeAfterPush runs it after the outputs are
///   pushed), held(record, args, outputs) (create and init values other than 0.0),
///   recheckInit, recheckCompute (1: NOT OK without popping; 2: also raises the flag).
/// Float arguments arrive in push order; string arguments (create and init only) likewise.
template <class Module> int moduleWord(patch_stack *stack, void *ud)
{
    using Record = typename Module::Record;
    auto *pd = interpreter(ud);
    constexpr std::size_t argCount = std::char_traits<char>::length(Module::args);
    std::array<float, argCount + 1> args{};
    std::array<const char *, argCount + 1> strings{};
    std::array<float, Module::outputs + 1> outs{};
    auto popAll = [&](bool withStrings) {
        popArguments(stack, Module::args, args.data(), withStrings ? strings.data() : nullptr);
    };
    auto pushOutputs = [&](Record *record) {
        if constexpr (requires { Module::held(record, args.data(), outs.data()); }) {
            if (record)
                Module::held(record, args.data(), outs.data());
        }
        for (int i = 0; i < Module::outputs; i++)
            patch_stack_push_float(stack, outs[i]);
    };
    // A record that is never to be computed goes at once; the step then pushes 0.0 per output.
    auto drop = [&](patcher_pipe *step, Record *record) {
        Module::destroy(&record);
        step->ud = nullptr;
    };
    auto failedCheck = [&] {
        if constexpr (requires { Module::message; })
            patcher_print(pd, "%s", Module::message);
        else
            patcher_print(pd, "Not enough arguments for %s\n", Module::name);
        stack->error++;
        return PATCH_NOTOK;
    };
    // An init pass that leaves the module uninitialised also leaves it out of compute.
    auto skipInit = [&] {
        if (auto *record = static_cast<Record *>(currentRecord(pd)))
            drop(pd->last, record);
        return PATCH_NOTOK;
    };
    if constexpr (requires { Module::errFirst; }) {
        if (pd->mode != PATCH_DESTROY && stack->error)
            return pd->mode == PATCH_INIT ? skipInit() : PATCH_NOTOK;
    }
    switch (pd->mode) {
    case PATCH_CREATE: {
        constexpr bool appendAfterCheck = requires { Module::appendAfterCheck; };
        if (appendAfterCheck && patch_check_args(stack, Module::args) != PATCH_OK)
            return failedCheck();
        Record *record = nullptr;
        if constexpr (requires { Module::create(pd, &record); })
            Module::create(pd, &record);
        else
            Module::create(&record);
        patcher_pipe *step = patcher_append_word(pd, Module::type, record);
        if (!step) {
            Module::destroy(&record);
            return PATCH_NOTOK;
        }
        if (!record || patch_check_args(stack, Module::args) != PATCH_OK) {
            drop(step, record);
            return failedCheck();
        }
        popAll(true);
        if constexpr (requires { Module::made(pd, record, args.data(), strings.data()); }) {
            constexpr bool afterPush = requires { Module::madeAfterPush; };
            if (afterPush)
                pushOutputs(record);
            if (Module::made(pd, record, args.data(), strings.data()) != PATCH_OK) {
                drop(step, record);
                return PATCH_NOTOK;
            }
            if (!afterPush)
                pushOutputs(record);
        } else {
            pushOutputs(record);
        }
        return PATCH_OK;
    }
    case PATCH_INIT: {
        if constexpr (requires { Module::recheckInit; }) {
            if (patch_check_args(stack, Module::args) != PATCH_OK) {
                failedCheck();
                return skipInit();
            }
        }
        popAll(true);
        auto *record = static_cast<Record *>(currentRecord(pd));
        if (record && Module::init(pd, record, args.data(), strings.data()) != SP_OK) {
            // A module that refused its arguments is never computed: its outputs read 0.0.
            stack->error++;
            drop(pd->last, record);
            record = nullptr;
        }
        pushOutputs(record);
        return PATCH_OK;
    }
    case PATCH_COMPUTE: {
        if constexpr (requires { Module::recheckCompute; }) {
            if (patch_check_args(stack, Module::args) != PATCH_OK) {
                if (Module::recheckCompute == 2)
                    stack->error++;
                return PATCH_NOTOK;
            }
        }
        popAll(false);
        if (auto *record = static_cast<Record *>(currentRecord(pd)))
            Module::compute(pd, record, args.data(), outs.data());
        for (int i = 0; i < Module::outputs; i++)
            patch_stack_push_float(stack, outs[i]);
        return PATCH_OK;
    }
    default: {
        if (auto *record = static_cast<Record *>(currentRecord(pd)))
            drop(pd->last, record);
        return PATCH_OK;
    }
    }
}

/// Writes one argument into a module field: through a parameter reference, as an integer
/// (truncated toward zero, saturated) or as it is.
template <class T> void assignField(T &field, float value) noexcept
{
    if constexpr (std::is_pointer_v<T>)
        *field = value;
    else if constexpr (std::is_unsigned_v<T>)
        field = sp::detail::saturatingCast<T>(value);
    else if constexpr (std::is_integral_v<T>)
        field = value < 0.0f ? static_cast<T>(-sp::detail::saturatingCast<T>(-double(value)))
                             : sp::detail::saturatingCast<T>(value);
    else
        field = value;
}

/// An argument that the module reads at init only: popped and ignored in compute mode.
struct InitOnly {};
inline constexpr InitOnly initOnly{};

template <class R, class F> void assignArgument(R *record, F field, float value) noexcept
{
    if constexpr (!std::is_same_v<F, InitOnly>)
        assignField(record->*field, value);
}

/// The `Module` of `moduleWord` for a module whose arguments are its `Inputs` inputs (each
/// a one-sample value; the first two swapped into the module when `Swap`), then its fields in
/// stack order. `Init` is the module's plain init or a word-level init of `moduleWord`'s form.
template <class R, auto Create, auto Init, auto Compute, auto Destroy, int Inputs, int Outputs, bool Swap,
          auto... Fields>
struct ModuleRow {
    using Record = R;
    static constexpr int outputs = Outputs;
    static int create(R **r) { return Create(r); }
    static int destroy(R **r) { return Destroy(r); }
    static int init(patcher_data *pd, R *r, const float *args, const char *const *strings)
    {
        if constexpr (requires { Init(pd->sp, r); })
            return Init(pd->sp, r);
        else
            return Init(pd, r, args, strings);
    }
    static void compute(patcher_data *pd, R *r, const float *args, float *out) noexcept
    {
        std::size_t i = Inputs;
        (assignArgument(r, Fields, args[i++]), ...);
        std::array<float, Inputs ? Inputs : 1> in{};
        for (int k = 0; k < Inputs; k++)
            in[k] = args[k];
        if constexpr (Swap)
            std::swap(in[0], in[1]);
        [&]<std::size_t... I, std::size_t... O>(std::index_sequence<I...>, std::index_sequence<O...>) {
            Compute(pd->sp, r, &in[I]..., &out[O]...);
        }(std::make_index_sequence<Inputs ? Inputs : 1>{}, std::make_index_sequence<Outputs>{});
    }
};

/// One output; the signal input first when `HasInput`.
template <bool HasInput, class R, auto Create, auto Init, auto Compute, auto Destroy, auto... Fields>
using FieldModule = ModuleRow<R, Create, Init, Compute, Destroy, HasInput ? 1 : 0, 1, false, Fields...>;

/// A word's own small record of type T, zeroed at create.
template <class T> struct OwnRecord {
    using Record = T;
    static int create(T **r) { return sp::detail::createRecord(r); }
    static int destroy(T **r) { return sp::detail::destroyRecord(r); }
};

/// A word's own record W around a module record `W::module`: made and freed together.
template <class W, auto Create, auto Destroy> struct Wrapping {
    using Record = W;
    static int create(W **r)
    {
        if (sp::detail::createRecord(r) != SP_OK)
            return SP_NOT_OK;
        if (Create(&(*r)->module) != SP_OK)
            destroy(r);
        return *r ? SP_OK : SP_NOT_OK;
    }
    static int destroy(W **r)
    {
        if (*r)
            Destroy(&(*r)->module);
        return sp::detail::destroyRecord(r);
    }
};

/// The init of a word whose module was initialised in create mode: init only pops.
template <class R> int alreadyInitialised(patcher_data *, R *, const float *, const char *const *) { return SP_OK; }

/// The function of a word over `moduleWord`.
#define PATCH_WORD_OF(word)                                                                                      \
    int patch_##word(patch_stack *stack, void *ud) { return patch::detail::moduleWord<word##Word>(stack, ud); }

/// Name, format and type of a word's `Module` (a word with its own `message` never reads its name).
#define PATCH_WORD_IDENTITY(word, position, format)                                                              \
    [[maybe_unused]] static constexpr const char *name = #word;                                                  \
    static constexpr const char *args = format;                                                                  \
    static constexpr uint32_t type = patch::detail::wordType(position);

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
PATCH_WORD(sine); PATCH_WORD(fm); PATCH_WORD(gbuzz); PATCH_WORD(osc); PATCH_WORD(fosc); PATCH_WORD(posc3);
PATCH_WORD(phasor); PATCH_WORD(tphasor); PATCH_WORD(oscmorph2); PATCH_WORD(oscmorph4); PATCH_WORD(pluck);
PATCH_WORD(drip); PATCH_WORD(fof); PATCH_WORD(fog); PATCH_WORD(voc); PATCH_WORD(rand); PATCH_WORD(srand);
PATCH_WORD(diode); PATCH_WORD(allpass); PATCH_WORD(comb); PATCH_WORD(streson); PATCH_WORD(bal);
PATCH_WORD(delay); PATCH_WORD(vdelay); PATCH_WORD(smoothdelay); PATCH_WORD(sdelay); PATCH_WORD(reverse);
PATCH_WORD(revsc); PATCH_WORD(jcrev); PATCH_WORD(zitarev); PATCH_WORD(zrev); PATCH_WORD(conv);
PATCH_WORD(pshift); PATCH_WORD(peaklim); PATCH_WORD(waveset); PATCH_WORD(rpt); PATCH_WORD(autowah);
PATCH_WORD(phaser); PATCH_WORD(pan); PATCH_WORD(panst); PATCH_WORD(crossfade); PATCH_WORD(port);
PATCH_WORD(tport); PATCH_WORD(samphold); PATCH_WORD(switch); PATCH_WORD(adsr); PATCH_WORD(tadsr);
PATCH_WORD(tenv); PATCH_WORD(tenv2); PATCH_WORD(tenvx); PATCH_WORD(line); PATCH_WORD(expon);
PATCH_WORD(tseg); PATCH_WORD(metro); PATCH_WORD(dmetro); PATCH_WORD(clock); PATCH_WORD(dtrig);
PATCH_WORD(tdiv); PATCH_WORD(tgate); PATCH_WORD(timer); PATCH_WORD(maygate); PATCH_WORD(maytrig);
PATCH_WORD(count); PATCH_WORD(incr); PATCH_WORD(trand); PATCH_WORD(prop); PATCH_WORD(tprop);
PATCH_WORD(tseq); PATCH_WORD(thresh); PATCH_WORD(tin); PATCH_WORD(tog); PATCH_WORD(changed);
PATCH_WORD(tick); PATCH_WORD(pos); PATCH_WORD(dur); PATCH_WORD(durs); PATCH_WORD(sr); PATCH_WORD(bpm2dur);
PATCH_WORD(bpm2rate); PATCH_WORD(rms); PATCH_WORD(ptrack); PATCH_WORD(setdurs); PATCH_WORD(say);
PATCH_WORD(gen_sine); PATCH_WORD(gen_sinesum); PATCH_WORD(gen_line); PATCH_WORD(gen_vals);
PATCH_WORD(gen_rand); PATCH_WORD(gen_composite); PATCH_WORD(gen_padsynth); PATCH_WORD(zeros);
PATCH_WORD(scrambler); PATCH_WORD(tabread); PATCH_WORD(tblrec); PATCH_WORD(ftsum); PATCH_WORD(slice);
PATCH_WORD(nsmp); PATCH_WORD(mincer); PATCH_WORD(paulstretch);
#undef PATCH_WORD
