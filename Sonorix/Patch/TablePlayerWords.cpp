// Words that make named tables (in create mode only, pushing nothing) and the words that read,
// record, sum or play them. A table that cannot be filled is discarded: its name stays free.

#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/SpectralPlayback.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <algorithm>
#include <array>

using namespace patch::detail;

namespace {

// Describes one table-making word for generatorWord. The argument numbers in it count positions in
// `format` from 0, where the new table's name stands, which is why 0 is free to mean "no size
// argument" in sizeAt.
struct Generator {
    const char *word;
    uint32_t position;
    const char *format;
    const char *message;     // printed on a failed check
    const char *fillMessage; // printed with the name when the fill fails, or null
    uint8_t sizeAt;          // argument holding the point count; 0: one point
    int8_t tableAt = -1;     // argument naming a table looked up before the new one is made
};

/// Makes the table in create mode, fills it with `fill(pd, ft, found, args, strings)` (`found`
/// the table named at `tableAt`) and adds it under
/// the first argument's name. Later passes only pop.
template <class Fill> int generatorWord(patch_stack *stack, void *ud, const Generator &g, Fill fill)
{
    auto *pd = interpreter(ud);
    if (pd->mode != PATCH_CREATE)
        return popPassArguments(stack, pd->mode, g.format);
    if (appendChecked(pd, g.position, g.format, g.message) != PATCH_OK)
        return PATCH_NOTOK;
    // Numbers and strings share one numbering, that of the format: "sfs" fills strings[0], args[1]
    // and strings[2] and leaves the other slots zero or null. Six slots cover the longest format
    // used here, "sfffs"; a longer one needs larger arrays.
    std::array<float, 6> args{};
    std::array<const char *, 6> strings{};
    popArguments(stack, g.format, args.data(), strings.data());
    sp_ftbl *found = nullptr;
    // Looked up before anything is allocated, so a missing table leaves nothing to free on this
    // return.
    if (g.tableAt >= 0 && !(found = lookUp(pd, strings[g.tableAt])))
        return PATCH_NOTOK;
    const uint32_t size = g.sizeAt ? toCount(args[g.sizeAt]) : 1u;
    sp_ftbl *ft = nullptr;
    // The size is checked before sp_ftbl_create runs, so a refused size costs no allocation.
    if (refusedSize(pd, g.word, size))
        return PATCH_NOTOK;
    if (!pd->sp || sp_ftbl_create(pd->sp, &ft, size) != SP_OK) {
        stack->error++;
        return PATCH_NOTOK;
    }
    // Until patcher_ftmap_add succeeds the new table belongs to this function, so both failure
    // paths below have to destroy it. Adding it last also means that a half-filled table can't be
    // found by name.
    if (fill(pd, ft, found, args.data(), strings.data()) != SP_OK) {
        if (g.fillMessage)
            patcher_print(pd, g.fillMessage, strings[0]);
        sp_ftbl_destroy(&ft);
        stack->error++;
        return PATCH_NOTOK;
    }
    // On success the map holds the table under its name, and this function must not touch its
    // lifetime any more.
    if (patcher_ftmap_add(pd, strings[0], ft) != PATCH_OK) {
        sp_ftbl_destroy(&ft);
        return PATCH_NOTOK;
    }
    return PATCH_OK;
}

// Adapts a generator that takes a text to the `fill` signature. `At` is the text's position in the
// format: 2 for "sfs", 1 for the "ss" of gen_vals. A null text is passed on as an empty one, so
// the generator does not receive a null pointer.
template <int (*Gen)(sp_data *, sp_ftbl *, const char *), int At>
int fillFromText(patcher_data *pd, sp_ftbl *ft, sp_ftbl *, const float *, const char *const *s)
{
    return Gen(pd->sp, ft, s[At] ? s[At] : "");
}

} // namespace

int patch_gen_sine(patch_stack *stack, void *ud)
{
    return generatorWord(stack, ud, {"gen_sine", 75, "sf", "Init: not enough arguments for gen_sine\n", nullptr, 1},
                         [](patcher_data *pd, sp_ftbl *ft, sp_ftbl *, const float *, const char *const *) {
                             return sp_gen_sine(pd->sp, ft);
                         });
}

int patch_gen_sinesum(patch_stack *stack, void *ud)
{
    return generatorWord(stack, ud,
                         {"gen_sinesum", 78, "sfs", "Init: not enough arguments for gen_sinesum\n",
                          "There was an issue creating the sinesume ftable \"%s\".\n", 1},
                         fillFromText<sp_gen_sinesum, 2>);
}

int patch_gen_line(patch_stack *stack, void *ud)
{
    return generatorWord(stack, ud,
                         {"gen_line", 73, "sfs", "Init: not enough arguments for gen_line\n",
                          "There was an issue creating the line ftable \"%s\".\n", 1},
                         fillFromText<sp_gen_line, 2>);
}

// A table of one point, which the generator grows to the number of values.
int patch_gen_vals(patch_stack *stack, void *ud)
{
    // The size position is 0 here, so generatorWord creates the table with one point and hands the
    // text at position 1 to sp_gen_vals.
    return generatorWord(stack, ud, {"gen_vals", 80, "ss", "Init: not enough arguments for gen_vals\n", nullptr, 0},
                         fillFromText<sp_gen_vals, 1>);
}

int patch_gen_rand(patch_stack *stack, void *ud)
{
    return generatorWord(stack, ud, {"gen_rand", 76, "sfs", "gen_rand: not enough arguments for gen_rand\n", nullptr, 1},
                         fillFromText<sp_gen_rand, 2>);
}

int patch_gen_composite(patch_stack *stack, void *ud)
{
    return generatorWord(stack, ud,
                         {"gen_composite", 77, "sfs", "composite: not enough arguments for gen_composite\n", nullptr, 1},
                         fillFromText<sp_gen_composite, 2>);
}

// The amplitude table is looked up before the new table is made.
int patch_gen_padsynth(patch_stack *stack, void *ud)
{
    // The trailing 1 and 4 are the size and the amplitude table's name within "sfffs". The two
    // numbers between them, a[2] and a[3], go straight to the generator.
    return generatorWord(stack, ud,
                         {"gen_padsynth", 74, "sfffs", "Padsynth: not enough arguments for gen_padsynth\n", nullptr, 1, 4},
                         [](patcher_data *pd, sp_ftbl *ft, sp_ftbl *amplitudes, const float *a, const char *const *) {
                             return sp_gen_padsynth(pd->sp, ft, amplitudes, a[2], a[3]);
                         });
}

int patch_zeros(patch_stack *stack, void *ud)
{
    // The fill step does nothing and reports success, so the table is added just as sp_ftbl_create
    // left it.
    return generatorWord(stack, ud, {"zeros", 203, "sf", "Init: not enough arguments for zeros\n", nullptr, 1},
                         [](patcher_data *, sp_ftbl *, sp_ftbl *, const float *, const char *const *) { return SP_OK; });
}

// Does not go through generatorWord, because sp_gen_scrambler creates the new table itself from
// the source and so there is no size argument to read or check.
int patch_scrambler(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode != PATCH_CREATE)
        return popPassArguments(stack, pd->mode, "ss");
    if (appendChecked(pd, 155, "ss", "scrambler: not enough arguments (a new name and a source table)\n") != PATCH_OK)
        return PATCH_NOTOK;
    // The last argument is on top of the stack, so the source comes off before the new name.
    const char *source = patch_stack_pop_string(stack);
    const char *name = patch_stack_pop_string(stack);
    sp_ftbl *ft = nullptr;
    if (patcher_ftmap_search(pd, source, &ft) != PATCH_OK) {
        // A missing source is reported, but the step still answers OK and the error flag is not
        // raised; no table is added under the new name.
        patcher_print(pd, "scrambler: could not find ftable %s", source);
        return PATCH_OK;
    }
    sp_ftbl *copy = nullptr;
    // The copy is destroyed only if it was made and the map then refused it. If the generator
    // fails, nothing is added.
    if (sp_gen_scrambler(pd->sp, ft, &copy) == SP_OK && patcher_ftmap_add(pd, name, copy) != PATCH_OK)
        sp_ftbl_destroy(&copy);
    return PATCH_OK;
}

namespace {

/// Raises the flag and answers NOT OK for a module init (in create mode) that failed.
int initialisedInCreate(patcher_data *pd, int result)
{
    if (result == SP_OK)
        return PATCH_OK;
    pd->patch.stack.error++;
    return PATCH_NOTOK;
}

// The four member pointers match the four numbers of "ffffs" in order. The module is initialised
// in `made`, where the table name is at hand, hence the alreadyInitialised entry in the place of
// an init function.
struct tabreadWord : ModuleRow<sp_tabread, sp_tabread_create, alreadyInitialised<sp_tabread>, sp_tabread_compute,
                               sp_tabread_destroy, 0, 1, false, &sp_tabread::index, &sp_tabread::mode,
                               &sp_tabread::offset, &sp_tabread::wrap> {
    PATCH_WORD_IDENTITY(tabread, 169, "ffffs")
    static int made(patcher_data *pd, sp_tabread *r, const float *a, const char *const *s)
    {
        sp_ftbl *ft = lookUp(pd, s[4]);
        if (!ft)
            return PATCH_NOTOK;
        // The mode arrives as a float. Converting an out-of-range float to an integer directly is
        // undefined in C++, so the cast saturates.
        return initialisedInCreate(pd, sp_tabread_init(pd->sp, r, ft, sp::detail::saturatingCast<int32_t>(a[1])));
    }
};

/// Create and init leave the input in place of the arguments and restart writing at 0.
struct tblrecWord : ModuleRow<sp_tblrec, sp_tblrec_create,
                              +[](patcher_data *, sp_tblrec *r, const float *, const char *const *) {
                                  // A repeated init pass just rewinds: the table stays the one
                                  // that `made` attached, and sp_tblrec_init is not run again from
                                  // here.
                                  r->index = 0;
                                  return SP_OK;
                              },
                              sp_tblrec_compute, sp_tblrec_destroy, 2, 1, false> {
    PATCH_WORD_IDENTITY(tblrec, 173, "ffs")
    static constexpr const char *message = "Init: not enough arguments for tblrec\n";
    static int made(patcher_data *pd, sp_tblrec *r, const float *, const char *const *s)
    {
        r->index = 0;
        sp_ftbl *ft = nullptr;
        // The table must already exist when the program is created, since recording writes into it
        // and does not make one. The name is at position 2, after the two numbers of "ffs".
        if (patcher_ftmap_search(pd, s[2], &ft) != PATCH_OK) {
            patcher_print(pd, "tblrec: could not find table '%s'\n", s[2]);
            pd->patch.stack.error++;
            return PATCH_NOTOK;
        }
        return initialisedInCreate(pd, sp_tblrec_init(pd->sp, r, ft));
    }
    static void held(sp_tblrec *, const float *a, float *out) { out[0] = a[0]; }
};

// Keeps the table found in create mode, so that compute passes can sum it without another search
// by name.
struct Summed {
    sp_ftbl *ft;
};

/// Entries lo to hi inclusive, in order; hi stops at the guard point.
struct ftsumWord : OwnRecord<Summed> {
    PATCH_WORD_IDENTITY(ftsum, 70, "ffs")
    static constexpr int outputs = 1;
    static constexpr bool errFirst = true;
    static constexpr const char *message = "Invalid arguments for ftsum.\n";
    static int made(patcher_data *pd, Summed *r, const float *, const char *const *s)
    {
        r->ft = lookUp(pd, s[2]);
        return r->ft ? PATCH_OK : PATCH_NOTOK;
    }
    // There is nothing to restart between passes: each sum is worked out afresh from the two
    // bounds and the kept table.
    static int init(patcher_data *, Summed *, const float *, const char *const *) { return SP_OK; }
    static void compute(patcher_data *, Summed *r, const float *a, float *out) noexcept
    {
        // The bounds may come in either order: 5 and 2 are swapped and give entries 2, 3, 4 and 5.
        uint64_t lo = toCount(a[0]), hi = toCount(a[1]);
        if (lo > hi)
            std::swap(lo, hi);
        // Index `size` is the guard point, so it is the last entry that may be read. Only hi is
        // limited: with a size of 8 and bounds 10 and 12, hi becomes 8, the loop does not run and
        // the sum is 0. The 64-bit bounds match the type of `size`, which std::min requires.
        hi = std::min(hi, r->ft->size);
        float sum = 0.0f;
        for (uint64_t i = lo; i <= hi; i++)
            sum += r->ft->table[i];
        out[0] = sum;
    }
};

// Both tables are looked up inside the init function, not in a separate `made`, and both must be
// found before sp_slice_init runs.
struct sliceWord : ModuleRow<sp_slice, sp_slice_create,
                             +[](patcher_data *pd, sp_slice *r, const float *, const char *const *s) {
                                 sp_ftbl *tables[2] = {};
                                 for (int i = 0; i < 2; i++) {
                                     // With "ffss" the names are at positions 2 and 3. A null name
                                     // becomes an empty text, so neither the search nor the %s
                                     // below gets a null pointer.
                                     const char *name = s[2 + i] ? s[2 + i] : "";
                                     if (patcher_ftmap_search(pd, name, &tables[i]) != PATCH_OK) {
                                         patcher_print(pd, "slice: could not find ftable %s\n", name);
                                         return SP_NOT_OK;
                                     }
                                 }
                                 return sp_slice_init(pd->sp, r, tables[0], tables[1]);
                             },
                             sp_slice_compute, sp_slice_destroy, 1, 1, false, &sp_slice::id> {
    PATCH_WORD_IDENTITY(slice, 93, "ffss")
};

/// Reads an index file: refused inside a sandbox.
struct nsmpWord : ModuleRow<sp_nsmp, sp_nsmp_create, alreadyInitialised<sp_nsmp>, sp_nsmp_compute, sp_nsmp_destroy,
                            1, 1, false, &sp_nsmp::index, initOnly> {
    // In "fffss" the number at position 1 feeds `index`. The one at position 2 is marked initOnly
    // because it is used just once, as an argument of sp_nsmp_init.
    PATCH_WORD_IDENTITY(nsmp, 113, "fffss")
    static constexpr bool errFirst = true;
    static constexpr const char *message = "Invalid arguments for nsmp.\n";
    static int made(patcher_data *pd, sp_nsmp *r, const float *a, const char *const *s)
    {
        // This has to stay ahead of sp_nsmp_init, which opens the files; a refused step returns
        // before any file is reached.
        if (refusedBySandbox(pd, "nsmp"))
            return PATCH_NOTOK;
        sp_ftbl *ft = lookUp(pd, s[4]);
        if (!ft)
            return PATCH_NOTOK;
        // The file name is the text at position 3 and the table's name the one at position 4, so
        // the two strings must not be swapped in a program.
        if (sp_nsmp_init(pd->sp, r, ft, sp::detail::saturatingCast<int32_t>(a[2]), s[3] ? s[3] : "") != SP_OK) {
            patcher_print(pd, "nsmp: there was an error opening the files\n");
            pd->patch.stack.error++;
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    }
};

// The first three numbers of "ffffs" feed time, amp and pitch. The fourth is initOnly: it sizes
// the module's buffers in sp_mincer_init, so a later change to it has no field to reach.
struct mincerWord : ModuleRow<sp_mincer, sp_mincer_create,
                              +[](patcher_data *pd, sp_mincer *r, const float *a, const char *const *s) {
                                  sp_ftbl *ft = lookUp(pd, s[4]);
                                  // The size is checked while it is still a float, before the
                                  // saturating cast below turns it into an integer and the module
                                  // allocates for it.
                                  if (!ft || !bufferFits(pd, "mincer", a[3]))
                                      return SP_NOT_OK;
                                  return sp_mincer_init(pd->sp, r, ft, sp::detail::saturatingCast<int32_t>(a[3]));
                              },
                              sp_mincer_compute, sp_mincer_destroy, 0, 1, false, &sp_mincer::time, &sp_mincer::amp,
                              &sp_mincer::pitch, initOnly> {
    PATCH_WORD_IDENTITY(mincer, 104, "ffffs")
};

struct paulstretchWord : ModuleRow<sp_paulstretch, sp_paulstretch_create, alreadyInitialised<sp_paulstretch>,
                                   sp_paulstretch_compute, sp_paulstretch_destroy, 0, 1, false,
                                   &sp_paulstretch::stretch, initOnly> {
    // Position 0 is the stretch, which stays adjustable through its member pointer; position 1 is
    // fixed at initialisation.
    PATCH_WORD_IDENTITY(paulstretch, 122, "ffs")
    static int made(patcher_data *pd, sp_paulstretch *r, const float *a, const char *const *s)
    {
        sp_ftbl *ft = lookUp(pd, s[2]);
        if (!ft)
            return PATCH_NOTOK;
        // samplesIn turns a[1] into a number of samples for this check only; sp_paulstretch_init
        // receives the unconverted value.
        if (!bufferFits(pd, "paulstretch", samplesIn(pd, a[1])))
            return PATCH_NOTOK;
        // The module takes these two in the opposite order to the word: a[1] comes first, then the
        // stretch a[0].
        return initialisedInCreate(pd, sp_paulstretch_init(pd->sp, r, ft, a[1], a[0]));
    }
};

} // namespace

PATCH_WORD_OF(tabread)
PATCH_WORD_OF(tblrec)
PATCH_WORD_OF(ftsum)
PATCH_WORD_OF(slice)
PATCH_WORD_OF(nsmp)
PATCH_WORD_OF(mincer)
PATCH_WORD_OF(paulstretch)
