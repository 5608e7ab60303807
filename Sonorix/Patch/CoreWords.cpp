// The words that compute without a DSP module: stack words, arithmetic, comparisons and
// bit words. None allocates in compute mode; "inv" and "ampdb" keep a record of floats.

#include "Sonorix/Patch/PatchWords.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace patch::detail;

namespace {

// The exponent for one decibel: exp(db * ampdbFactor) equals 10^(db / 20), so patch_ampdb gets by
// with a single exp. 20 dB gives exp(2.3026), about 10, and 0 dB gives 1.
constexpr float ampdbFactor = 0.115129255f; // ln(10) / 20

/// A word of one or two numbers and one result. `createResult` false: create mode leaves 0.0
/// (the words whose real value only exists from init on); `initZero`: so does init mode.
struct Arith {
    // Handed to patcher_append_word as the word's type; the callers in this file pass the word's
    // position constant plus 2.
    uint32_t type;
    // When set, an error already on the stack ends the call before create mode appends the word,
    // so that call leaves no entry behind. When clear, the word is appended without looking at the
    // error count.
    bool errFirst;
    bool createResult;
    // Repeats the argument check in compute mode. A failed repeat returns PATCH_NOTOK without
    // printing or raising the error count; init mode is not rechecked.
    bool recheckInCompute;
    bool initZero;
    const char *message; // printed on a failed check, or null
};

// Destroy mode returns at once, because these words are appended with a null record and own
// nothing to free. On success the other three modes each pop N numbers and push one, so the stack
// has the same depth after the word whatever the flags do to the value.
template <int N, class Op> int arithWord(patch_stack *stack, void *ud, const Arith &w, Op op)
{
    static_assert(N == 1 || N == 2);
    const char *format = N == 2 ? "ff" : "f";
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (w.errFirst && stack->error)
        return PATCH_NOTOK;
    if (pd->mode == PATCH_CREATE) {
        // The append comes before the argument check, so a word that fails the check already has
        // its entry in the patch.
        if (!patcher_append_word(pd, w.type, nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, format) != PATCH_OK) {
            if (w.message)
                patcher_print(pd, "%s", w.message);
            stack->error++;
            return PATCH_NOTOK;
        }
    } else if (pd->mode == PATCH_COMPUTE && w.recheckInCompute && patch_check_args(stack, format) != PATCH_OK) {
        return PATCH_NOTOK;
    }
    float result = 0.0f;
    if constexpr (N == 2) {
        // The top entry is the right operand and is popped first: 5 with 3 above it gives op(5,
        // 3), which is 2 for sub. The pops stay separate statements because C++ does not fix the
        // order in which function arguments are evaluated.
        const float y = patch_stack_pop_float(stack);
        const float x = patch_stack_pop_float(stack);
        result = op(x, y);
    } else {
        result = op(patch_stack_pop_float(stack));
    }
    // Only the value is replaced here; the operands are already popped, and later words still find
    // an entry. Adding 2 and 3 leaves 0.0 in create mode and 5.0 from init on, while comparing 3
    // with 3 for equality leaves 0.0 in create and init and 1.0 in compute.
    if ((pd->mode == PATCH_CREATE && !w.createResult) || (pd->mode == PATCH_INIT && w.initZero))
        result = 0.0f;
    patch_stack_push_float(stack, result);
    return PATCH_OK;
}

template <class Op> int binaryWord(patch_stack *stack, void *ud, const Arith &w, Op op)
{
    return arithWord<2>(stack, ud, w, op);
}

struct Unary {
    uint32_t type;
    bool errFirst;
    bool recheckInCompute;
    const char *message;
};

// Words of one number show their real result in create and init too: createResult is fixed to true
// and initZero to false.
template <class Op> int unaryWord(patch_stack *stack, void *ud, const Unary &w, Op op)
{
    return arithWord<1>(stack, ud, {w.type, w.errFirst, true, w.recheckInCompute, false, w.message}, op);
}

/// Bit words: operands truncated to unsigned 32-bit integers, saturated, in every mode but destroy.
template <class Op> int bitWord(patch_stack *stack, void *ud, uint32_t type, Op op)
{
    // The result returns to the stack as a float, which holds whole numbers exactly only up to
    // 2^24, so 16777217 comes back as 16777216. With errFirst off, the word is appended in create
    // mode even when the stack already carries an error.
    return binaryWord(stack, ud, {type, false, true, false, false, nullptr},
                      [op](float x, float y) { return static_cast<float>(op(toCount(x), toCount(y))); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Arithmetic

int patch_add(patch_stack *stack, void *ud)
{
    return binaryWord(stack, ud, {addPos + 2, true, false, false, false, nullptr}, [](float x, float y) { return x + y; });
}

int patch_sub(patch_stack *stack, void *ud)
{
    return binaryWord(stack, ud, {subPos + 2, true, true, false, false, nullptr}, [](float x, float y) { return x - y; });
}

int patch_mul(patch_stack *stack, void *ud)
{
    // The one two-number word that checks its arguments again in compute mode, so a failed check
    // there returns before anything is popped.
    return binaryWord(stack, ud, {mulPos + 2, true, true, true, false, nullptr}, [](float x, float y) { return x * y; });
}

int patch_div(patch_stack *stack, void *ud)
{
    // Create mode leaves 0.0 and the first real quotient appears in init. A zero divisor goes
    // through the float division, which under IEEE rules gives an infinity or NaN.
    return binaryWord(stack, ud, {divPos + 2, true, false, false, false, nullptr}, [](float x, float y) { return x / y; });
}

int patch_max(patch_stack *stack, void *ud)
{
    // The comparison is false when either number is NaN, and then y, the top entry, is returned:
    // NaN below 3 gives 3, but 3 below NaN gives NaN.
    return binaryWord(stack, ud, {maxPos + 2, true, true, false, false, nullptr},
                      [](float x, float y) { return y < x ? x : y; });
}

int patch_min(patch_stack *stack, void *ud)
{
    // Here a false comparison returns x, the lower entry, so a NaN on top is dropped and a NaN
    // below is passed on, the reverse of patch_max.
    return binaryWord(stack, ud, {minPos + 2, false, true, false, false, nullptr},
                      [](float x, float y) { return y < x ? y : x; });
}

int patch_eq(patch_stack *stack, void *ud)
{
    // The comparison is exact, with no tolerance, and NaN equals nothing, so two NaNs give 0.0.
    // Words after this one see 0.0 until compute mode.
    return binaryWord(stack, ud, {eqPos + 2, true, false, false, true, "Not enough args for eq\n"},
                      [](float x, float y) { return x == y ? 1.0f : 0.0f; });
}

int patch_lt(patch_stack *stack, void *ud)
{
    return binaryWord(stack, ud, {ltPos + 2, true, false, false, true, "Not enough args for lt\n"},
                      [](float x, float y) { return x < y ? 1.0f : 0.0f; });
}

int patch_gt(patch_stack *stack, void *ud)
{
    return binaryWord(stack, ud, {gtPos + 2, true, false, false, true, "Not enough args for gt\n"},
                      [](float x, float y) { return x > y ? 1.0f : 0.0f; });
}

int patch_ne(patch_stack *stack, void *ud)
{
    // Tests equality and swaps the answers, so in compute mode it is the exact opposite of
    // patch_eq, NaN included: two NaNs give 1.0.
    return binaryWord(stack, ud, {nePos + 2, true, false, false, true, "Not enough args for ne\n"},
                      [](float x, float y) { return x == y ? 0.0f : 1.0f; });
}

int patch_abs(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {absPos + 2, true, false, nullptr}, [](float x) { return std::fabs(x); });
}

int patch_floor(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {floorPos + 2, true, false, nullptr}, [](float x) { return std::floor(x); });
}

int patch_frac(patch_stack *stack, void *ud)
{
    // Subtracting the floor rather than the truncated value keeps the result from going negative:
    // -1.25 - (-2) is 0.75, and 2.25 gives 0.25. The subtraction runs in double and is narrowed
    // once at the end.
    return unaryWord(stack, ud, {fracPos + 2, true, true, nullptr},
                     [](float x) { return static_cast<float>(double(x) - std::floor(double(x))); });
}

int patch_log(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {logPos + 2, true, false, nullptr}, [](float x) { return std::log(x); });
}

int patch_log10(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {log10Pos + 2, true, false, nullptr}, [](float x) { return std::log10(x); });
}

int patch_round(patch_stack *stack, void *ud)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return unaryWord(stack, ud, {roundPos + 2, true, false, nullptr}, [](float x) { return std::round(x); });
}

int patch_mtof(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {mtofPos + 2, true, true, nullptr}, [](float x) { return sp_midi2cps(x); });
}

int patch_sqrt(patch_stack *stack, void *ud)
{
    return unaryWord(stack, ud, {sqrtPos + 2, false, false, nullptr}, [](float x) { return std::sqrt(x); });
}

// ---------------------------------------------------------------------------------------------
// Words with a record or more arguments

namespace {

// Remembers the last division, so a steady input costs one comparison per compute call instead of
// a new division.
struct InvRecord {
    float input;
    float reciprocal;
};

struct AmpdbRecord {
    float factor;
};

} // namespace

int patch_inv(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    // Create mode makes its own record below, so the current one is fetched only in the other
    // modes.
    auto *record = static_cast<InvRecord *>(pd->mode == PATCH_CREATE ? nullptr : currentRecord(pd));
    switch (pd->mode) {
    case PATCH_CREATE:
        record = static_cast<InvRecord *>(std::malloc(sizeof(InvRecord)));
        // Until the append succeeds the record belongs to this call and is freed here. Afterwards
        // the patch entry holds it and destroy mode frees it, which is why the failed argument
        // check further down returns without freeing.
        if (!record || !patcher_append_word(pd, invPos + 2, record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        // NaN never equals an input, so the first value is always divided.
        *record = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
        if (patch_check_args(stack, "f") != PATCH_OK) {
            patcher_print(pd, "inv: not enough args\n");
            stack->error++;
            return PATCH_NOTOK;
        }
        // Create goes on into the computing branch, so it pushes a real reciprocal and init starts
        // with the record already filled.
        [[fallthrough]];
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        const float x = patch_stack_pop_float(stack);
        if (!record) {
            patch_stack_push_float(stack, 1.0f / x);
            return PATCH_OK;
        }
        // For inputs 4, 4, 5 the first call stores 0.25, the second reuses it and the third
        // divides again to store 0.2. Both fields must change together, or a later match would
        // return the reciprocal of another input.
        if (!(x == record->input)) {
            record->input = x;
            record->reciprocal = 1.0f / x;
        }
        patch_stack_push_float(stack, record->reciprocal);
        return PATCH_OK;
    }
    default:
        // std::free accepts null, so a word without a record passes through here too. Clearing the
        // pointer afterwards keeps pd->last from holding a freed address.
        std::free(record);
        if (pd->last)
            pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

int patch_ampdb(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        // Unlike the other words here, this one checks its argument before allocating and
        // appending, so a failed check leaves neither a record nor an entry.
        if (patch_check_args(stack, "f") != PATCH_OK) {
            patcher_print(pd, "ampdb: not enough args\n");
            stack->error++;
            return PATCH_NOTOK;
        }
        // calloc leaves the factor at 0 until init mode writes it; create pushes a plain 0.0 and
        // does not read it.
        auto *record = static_cast<AmpdbRecord *>(std::calloc(1, sizeof(AmpdbRecord)));
        if (!record || !patcher_append_word(pd, ampdbPos + 2, record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        patch_stack_pop_float(stack);
        patch_stack_push_float(stack, 0.0f);
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        auto *record = static_cast<AmpdbRecord *>(currentRecord(pd));
        // Init must come before the first compute: with the factor still 0, exp(db * 0) would give
        // 1 for every level.
        if (record && pd->mode == PATCH_INIT)
            record->factor = ampdbFactor;
        const float db = patch_stack_pop_float(stack);
        patch_stack_push_float(stack, std::exp(db * (record ? record->factor : ampdbFactor)));
        return PATCH_OK;
    }
    default:
        std::free(currentRecord(pd));
        if (pd->last)
            pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

int patch_limit(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, limitPos + 2, nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "fff") != PATCH_OK) {
            patcher_print(pd, "limit: not enough args\n");
            stack->error++;
            return PATCH_NOTOK;
        }
    }
    const float hi = patch_stack_pop_float(stack);
    const float lo = patch_stack_pop_float(stack);
    const float x = patch_stack_pop_float(stack);
    // The upper bound is applied first and the lower one last, so the lower bound wins if they
    // cross: x = 5 with lo = 4 and hi = 2 becomes 2, then 4. In the usual order, 12 with bounds 0
    // and 10 gives 10. A NaN x fails both comparisons and is pushed unchanged.
    const float m = hi < x ? hi : x;
    patch_stack_push_float(stack, m < lo ? lo : m);
    return PATCH_OK;
}

int patch_branch(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (stack->error)
        return PATCH_NOTOK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, branchPos + 2, nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "fff") != PATCH_OK) {
            patcher_print(pd, "Not enough args for branch\n");
            stack->error++;
            return PATCH_NOTOK;
        }
    }
    const float b = patch_stack_pop_float(stack);
    const float a = patch_stack_pop_float(stack);
    const float cond = patch_stack_pop_float(stack);
    // With condition, a and b pushed in that order, 0 3 7 gives 3 and 1 3 7 gives 7. Any condition
    // other than zero, NaN included, picks b. Both candidates are popped in every mode that gets
    // here, so the depth does not depend on the choice.
    patch_stack_push_float(stack, pd->mode == PATCH_COMPUTE ? (cond == 0.0f ? a : b) : 0.0f);
    return PATCH_OK;
}

// ---------------------------------------------------------------------------------------------
// Stack words

int patch_dup(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, dupPos + 2, nullptr))
        return PATCH_NOTOK;
    // This pop stands in for an argument check: create mode reads the error count only after it,
    // and pushes no copies if an error is set.
    const float x = patch_stack_pop_float(stack);
    if (pd->mode == PATCH_CREATE && stack->error)
        return PATCH_NOTOK;
    patch_stack_push_float(stack, x);
    patch_stack_push_float(stack, x);
    return PATCH_OK;
}

int patch_dup2(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, dup2Pos + 2, nullptr))
        return PATCH_NOTOK;
    // With 1 below 2 on the stack, y is 2 and x is 1, and the four pushes leave 2 1 2 1, the last
    // one on top.
    const float y = patch_stack_pop_float(stack);
    const float x = patch_stack_pop_float(stack);
    patch_stack_push_float(stack, y);
    patch_stack_push_float(stack, x);
    patch_stack_push_float(stack, y);
    patch_stack_push_float(stack, x);
    return PATCH_OK;
}

int patch_drop(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, dropPos + 2, nullptr))
        return PATCH_NOTOK;
    patch_stack_pop_float(stack);
    return PATCH_OK;
}

int patch_swap(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, swapPos + 2, nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "ff") != PATCH_OK) {
            stack->error++;
            return PATCH_NOTOK;
        }
        // Create mode leaves both entries where they are, as the depth is the same either way.
        return PATCH_OK;
    }
    const float y = patch_stack_pop_float(stack);
    const float x = patch_stack_pop_float(stack);
    const bool init = pd->mode == PATCH_INIT;
    // Pushing y first leaves the old lower entry on top: 1 2 becomes 2 1. Init mode pushes two
    // zeros instead, so exchanged values first appear in compute mode.
    patch_stack_push_float(stack, init ? 0.0f : y);
    patch_stack_push_float(stack, init ? 0.0f : x);
    return PATCH_OK;
}

int patch_rot(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, rotPos + 2, nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "fff") != PATCH_OK) {
            stack->error++;
            return PATCH_NOTOK;
        }
    }
    const float z = patch_stack_pop_float(stack);
    const float y = patch_stack_pop_float(stack);
    const float x = patch_stack_pop_float(stack);
    const bool create = pd->mode == PATCH_CREATE;
    // The third entry from the top moves to the top: 1 2 3 becomes 2 3 1. Only create mode
    // substitutes zeros; init already rotates the real values.
    patch_stack_push_float(stack, create ? 0.0f : y);
    patch_stack_push_float(stack, create ? 0.0f : z);
    patch_stack_push_float(stack, create ? 0.0f : x);
    return PATCH_OK;
}

int patch_mix(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, mixPos + 2, nullptr))
        return PATCH_NOTOK;
    // The word takes the whole stack, so the count is read before the first pop changes it. With
    // fewer than two entries there is nothing to add and the stack is left alone.
    const int32_t n = stack->pos;
    if (n < 2)
        return PATCH_OK;
    float sum = 0.0f;
    float bottom = 0.0f;
    for (int32_t i = 0; i < n; i++) { // counted: a failed pop pops nothing
        bottom = patch_stack_pop_float(stack);
        sum += bottom;
    }
    // The last value popped is the lowest entry, and create and init push that in place of the
    // sum: for 1 2 3 they leave 1, and compute leaves 6.
    patch_stack_push_float(stack, pd->mode == PATCH_COMPUTE ? sum : bottom);
    return PATCH_OK;
}

// The brackets leave the stack alone and only add their entries in create mode; in the other modes
// the call just succeeds.
int patch_lbracket(patch_stack *, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, lbracketPos + 2, nullptr))
        return PATCH_NOTOK;
    return PATCH_OK;
}

int patch_rbracket(patch_stack *, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_CREATE && !patcher_append_word(pd, rbracketPos + 2, nullptr))
        return PATCH_NOTOK;
    return PATCH_OK;
}

// ---------------------------------------------------------------------------------------------
// Bit words

int patch_bitand(patch_stack *stack, void *ud)
{
    return bitWord(stack, ud, bitandPos + 2, [](uint32_t x, uint32_t y) { return x & y; });
}

int patch_bitor(patch_stack *stack, void *ud)
{
    return bitWord(stack, ud, bitorPos + 2, [](uint32_t x, uint32_t y) { return x | y; });
}

int patch_bitxor(patch_stack *stack, void *ud)
{
    return bitWord(stack, ud, bitxorPos + 2, [](uint32_t x, uint32_t y) { return x ^ y; });
}

int patch_lshift(patch_stack *stack, void *ud)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the count wraps: shifting 1 by
    // 33 shifts by 1 and gives 2. patch_rshift wraps its count the same way.
    return bitWord(stack, ud, lshiftPos + 2, [](uint32_t x, uint32_t y) { return x << (y % 32u); });
}

int patch_rshift(patch_stack *stack, void *ud)
{
    return bitWord(stack, ud, rshiftPos + 2, [](uint32_t x, uint32_t y) { return x >> (y % 32u); });
}

int patch_mod(patch_stack *stack, void *ud)
{
    // Integer remainder by zero is undefined, so a zero divisor returns x unchanged: 7 and 0 give
    // 7, 7 and 3 give 1.
    return bitWord(stack, ud, modPos + 2, [](uint32_t x, uint32_t y) { return y == 0 ? x : x % y; });
}
