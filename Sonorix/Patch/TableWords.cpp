// Words on names: parameter registers, variables, table elements and aliases. Every name is
// looked up once, in create mode (or init mode for "ref"); later passes follow kept pointers.

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <cmath>
#include <cstdlib>

using namespace patch::detail;

namespace {

/// Register index by truncation toward zero; -1 for anything outside 0 to 15.
int registerIndex(float x)
{
    // Values between -1 and 0 pass this test and truncate to register 0, so -0.5 is register 0
    // while -1.0 gives -1.
    if (x <= -1.0f)
        return -1;
    // 15.9 truncates to 15 and is accepted; 16.0 gives 16 and is turned into -1. Callers must test
    // for -1 before using the result as an index.
    const uint32_t i = toCount(x);
    return i < 16 ? static_cast<int>(i) : -1;
}

/// Table point: the floor, saturated to 32 bits, modulo the point count.
uint64_t pointIndex(const sp_ftbl *ft, float x) { return toCount(std::floor(x)) % ft->size; }

/// Frees the step's small record in destroy mode.
int freeRecord(patcher_data *pd)
{
    // The record came from std::calloc in appendWithRecord, so std::free is its counterpart.
    // Clearing the pointer makes a second destroy pass harmless, as freeing null does nothing.
    if (pd->last) {
        std::free(pd->last->ud);
        pd->last->ud = nullptr;
    }
    return PATCH_OK;
}

/// Appends the step with a zeroed record of type T; null on memory exhaustion.
template <class T> T *appendWithRecord(patcher_data *pd, uint32_t position)
{
    // The zeroed memory matters: if the word fails after this point, its pointer stays null, and
    // the later passes test for that before following it.
    auto *record = static_cast<T *>(std::calloc(1, sizeof(T)));
    // Once the step is appended it owns the record, and freeRecord releases it in destroy mode. It
    // is freed here only when no step took it.
    if (!record || !patcher_append_word(pd, wordType(position), record)) {
        std::free(record);
        return nullptr;
    }
    return record;
}

// Lets a create or init branch report and leave in one statement. `name` fills the %s of a message
// that has one and is left unused by the others.
int fail(patcher_data *pd, const char *message, const char *name = "")
{
    patcher_print(pd, message, name);
    pd->patch.stack.error++;
    return PATCH_NOTOK;
}

/// Adds an entry that points into memory owned elsewhere: never freed with the map.
int addAlias(patcher_data *pd, const char *name, void *target, patcher_ud_kind kind)
{
    // The setting applies to the map as a whole, not to one entry, so it must be 0 during the add
    // and go back to 1 straight after. The result is kept aside so that this also happens when the
    // add fails; otherwise entries added later would not be freed either.
    patcher_ftmap_delete(pd, 0);
    const int result = patcher_ftmap_add_userdata(pd, name, target, kind);
    patcher_ftmap_delete(pd, 1);
    return result;
}

// For "get" and "set": points at the float itself, which may be a variable, a register reached
// through "palias" or a table point reached through "talias". The step does not own it, so freeing
// the record leaves the value in place.
struct ValueRecord {
    float *value;
};

// For "tget" and "tset": the table found in create mode. The record only refers to it and does not
// free it.
struct TableRecord {
    sp_ftbl *ft;
};

// For "tblsize" and "tbldur": holds the finished number and no link to the table, so later passes
// repeat what was worked out in create mode.
struct KeptRecord {
    float kept;
};

} // namespace

// Pushes a register's current value. The step is appended with a null record, which is why destroy
// mode has nothing to free.
int patch_p(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, wordType(pPos), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "f") != PATCH_OK)
            return fail(pd, "Not enough arguments for P\n");
    }
    const int i = registerIndex(patch_stack_pop_float(stack));
    // An index outside the registers still pushes one value, 0.0, so the words that follow find
    // the stack as deep as they expect.
    patch_stack_push_float(stack, i < 0 ? 0.0f : pd->p[i]);
    return PATCH_OK;
}

int patch_pset(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_DESTROY)
        return PATCH_OK;
    if (pd->mode == PATCH_CREATE) {
        if (!patcher_append_word(pd, wordType(psetPos), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "ff") != PATCH_OK)
            return fail(pd, "Pset: Not enough arguments\n");
    }
    // The index is on top and the value beneath it: "0.5 3" followed by the word stores 0.5 in
    // register 3.
    const int i = registerIndex(patch_stack_pop_float(stack));
    const float value = patch_stack_pop_float(stack);
    // The init pass pops both arguments but writes nothing, so a register keeps its value through
    // that pass. Create and compute passes do write.
    if (pd->mode != PATCH_INIT && i >= 0)
        pd->p[i] = value;
    return PATCH_OK;
}

int patch_palias(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        if (!patcher_append_word(pd, wordType(paliasPos), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "sf") != PATCH_OK)
            return fail(pd, "palias: Not enough arguments\n");
        // The floor makes small negatives fail the test below: -0.5 becomes -1 and is refused,
        // although registerIndex would take it as register 0. 15.7 becomes 15 and is accepted.
        const float index = std::floor(patch_stack_pop_float(stack));
        const char *name = patch_stack_pop_string(stack);
        if (index < 0.0f || index > 15.0f) // an alias outside the registers would point anywhere
            return fail(pd, "palias: register %s out of range\n", name);
        // The alias is the address of the register, not a copy of its value, so "get" and "set" on
        // the name act on the same float as the register words. That memory is part of `pd`, hence
        // addAlias.
        return addAlias(pd, name, &pd->p[toCount(index)], patcher_ud_kind::value);
    }
    default:
        return popPassArguments(stack, pd->mode, "sf");
    }
}

int patch_get(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = appendWithRecord<ValueRecord>(pd, getPos);
        if (!record)
            return PATCH_NOTOK;
        if (patch_check_args(stack, "s") != PATCH_OK)
            return fail(pd, "Not enough arguments for get\n");
        const char *name = patch_stack_pop_string(stack);
        void *found = nullptr;
        // The map hands back an untyped pointer, which is then read as a float. Names made by
        // "var", "varset", "palias" and "talias" all point at one.
        if (patcher_ftmap_search_userdata(pd, name, &found) != PATCH_OK)
            return fail(pd, "get: could not find table '%s'\n", name);
        record->value = static_cast<float *>(found);
        patch_stack_push_float(stack, *record->value);
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        // In create and init mode the name is on the stack, but in compute mode it is not. Popping
        // it there would take away another word's value.
        if (pd->mode == PATCH_INIT)
            patch_stack_pop_string(stack);
        auto *record = static_cast<ValueRecord *>(currentRecord(pd));
        // One value is pushed even without a usable record, which keeps the stack depth right.
        patch_stack_push_float(stack, record && record->value ? *record->value : 0.0f);
        return PATCH_OK;
    }
    default:
        return freeRecord(pd);
    }
}

int patch_set(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = appendWithRecord<ValueRecord>(pd, setPos);
        if (!record)
            return PATCH_NOTOK;
        if (patch_check_args(stack, "fs") != PATCH_OK)
            return fail(pd, "Not enough arguments for set\n");
        // The name was pushed last, so it comes off before the value.
        const char *name = patch_stack_pop_string(stack);
        const float value = patch_stack_pop_float(stack);
        void *found = nullptr;
        if (patcher_ftmap_search_userdata(pd, name, &found) != PATCH_OK)
            return fail(pd, "set: could not find table '%s'\n", name);
        // The value is stored already in create mode, so a "get" further on in the program pushes
        // it during that same pass.
        record->value = static_cast<float *>(found);
        *record->value = value;
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        if (pd->mode == PATCH_INIT)
            patch_stack_pop_string(stack);
        const float value = patch_stack_pop_float(stack);
        auto *record = static_cast<ValueRecord *>(currentRecord(pd));
        if (record && record->value)
            *record->value = value;
        return PATCH_OK;
    }
    default:
        return freeRecord(pd);
    }
}

namespace {

// Shared body of "var" and "varset"; without a value the variable starts at 0. The work is done in
// create mode and the step keeps no record, as other steps reach the variable by its name.
int makeVariable(patch_stack *stack, patcher_data *pd, bool withValue)
{
    const uint32_t position = withValue ? varsetPos : varPos;
    switch (pd->mode) {
    case PATCH_CREATE: {
        if (!patcher_append_word(pd, wordType(position), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, withValue ? "sf" : "s") != PATCH_OK) {
            patcher_print(pd, withValue ? "Init: not enough arguments for varset\n"
                                        : "Init: not enough arguments for var\n");
            return PATCH_NOTOK;
        }
        const float value = withValue ? patch_stack_pop_float(stack) : 0.0f;
        const char *name = patch_stack_pop_string(stack);
        // Allocated on its own because the map entry outlives this call and takes the float over.
        // If the add fails, nobody else holds it, so it is freed here.
        auto *variable = static_cast<float *>(std::malloc(sizeof(float)));
        if (!variable)
            return PATCH_NOTOK;
        *variable = value;
        if (patcher_ftmap_add_userdata(pd, name, variable, patcher_ud_kind::value) != PATCH_OK) {
            std::free(variable);
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    }
    // Later passes drop the arguments and do not store them, so an init pass does not reset a
    // variable that "set" has changed.
    default:
        return popPassArguments(stack, pd->mode, withValue ? "sf" : "s");
    }
}

} // namespace

int patch_var(patch_stack *stack, void *ud) { return makeVariable(stack, interpreter(ud), false); }

int patch_varset(patch_stack *stack, void *ud) { return makeVariable(stack, interpreter(ud), true); }

int patch_tget(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = appendWithRecord<TableRecord>(pd, tgetPos);
        if (!record)
            return PATCH_NOTOK;
        if (patch_check_args(stack, "fs") != PATCH_OK) {
            patcher_print(pd, "Init: not enough arguments for tget\n");
            return PATCH_NOTOK;
        }
        const char *name = patch_stack_pop_string(stack);
        const float index = patch_stack_pop_float(stack);
        // The search writes straight into the record, which is how the later passes come by the
        // table.
        if (patcher_ftmap_search(pd, name, &record->ft) != PATCH_OK)
            return fail(pd, "tget: could not find table '%s'\n", name);
        // pointIndex takes a remainder by `size`, so an empty table must be ruled out first.
        // Indexes wrap: with 8 points, 9.7 floors to 9 and reads point 1.
        patch_stack_push_float(stack, record->ft->size ? record->ft->table[pointIndex(record->ft, index)] : 0.0f);
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        if (pd->mode == PATCH_INIT)
            patch_stack_pop_string(stack);
        const float index = patch_stack_pop_float(stack);
        auto *record = static_cast<TableRecord *>(currentRecord(pd));
        const sp_ftbl *ft = record ? record->ft : nullptr;
        patch_stack_push_float(stack, ft && ft->size ? ft->table[pointIndex(ft, index)] : 0.0f);
        return PATCH_OK;
    }
    default:
        return freeRecord(pd);
    }
}

int patch_tset(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = appendWithRecord<TableRecord>(pd, tsetPos);
        if (!record)
            return PATCH_NOTOK;
        if (patch_check_args(stack, "ffs") != PATCH_OK) {
            patcher_print(pd, "Init: not enough arguments for tset\n");
            return PATCH_NOTOK;
        }
        // Arguments come off in reverse: name, then index, then value. The compute branch below
        // has to keep the same order, without the name.
        const char *name = patch_stack_pop_string(stack);
        const float index = patch_stack_pop_float(stack);
        const float value = patch_stack_pop_float(stack);
        if (patcher_ftmap_search(pd, name, &record->ft) != PATCH_OK)
            return fail(pd, "tset: could not find table '%s'\n", name);
        // An empty table is left alone, both because there is no point to write and because the
        // wrap would divide by zero.
        if (record->ft->size)
            record->ft->table[pointIndex(record->ft, index)] = value;
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        if (pd->mode == PATCH_INIT)
            patch_stack_pop_string(stack);
        const float index = patch_stack_pop_float(stack);
        const float value = patch_stack_pop_float(stack);
        auto *record = static_cast<TableRecord *>(currentRecord(pd));
        // All three tests are needed before pointIndex: a record, a table found in create mode and
        // at least one point.
        if (record && record->ft && record->ft->size)
            record->ft->table[pointIndex(record->ft, index)] = value;
        return PATCH_OK;
    }
    default:
        return freeRecord(pd);
    }
}

namespace {

/// "tblsize" and "tbldur": a number kept from the table found at create time.
int keptTableValue(patch_stack *stack, patcher_data *pd, bool duration)
{
    const char *word = duration ? "tbldur" : "tblsize";
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = appendWithRecord<KeptRecord>(pd, duration ? tbldurPos : tblsizePos);
        if (!record)
            return PATCH_NOTOK;
        if (patch_check_args(stack, "s") != PATCH_OK) {
            patcher_print(pd, "Init: not enough arguments for %s\n", word);
            return PATCH_NOTOK;
        }
        const char *name = patch_stack_pop_string(stack);
        sp_ftbl *ft = nullptr;
        if (patcher_ftmap_search(pd, name, &ft) != PATCH_OK) {
            patcher_print(pd, "%s: could not find table '%s'\n", word, name);
            stack->error++;
            return PATCH_NOTOK;
        }
        const float size = static_cast<float>(ft->size);
        // The duration is in seconds: 88200 points at a sample rate of 44100 give 2.0. The 44100
        // is the fallback when `pd` has no `sp`.
        record->kept = duration ? size / static_cast<float>(pd->sp ? pd->sp->sample_rate : 44100) : size;
        patch_stack_push_float(stack, record->kept);
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE: {
        if (pd->mode == PATCH_INIT)
            patch_stack_pop_string(stack);
        auto *record = static_cast<KeptRecord *>(currentRecord(pd));
        // Pushes the kept number without looking at the table again, so no name search happens
        // after create mode.
        patch_stack_push_float(stack, record ? record->kept : 0.0f);
        return PATCH_OK;
    }
    default:
        return freeRecord(pd);
    }
}

} // namespace

int patch_tblsize(patch_stack *stack, void *ud) { return keptTableValue(stack, interpreter(ud), false); }

int patch_tbldur(patch_stack *stack, void *ud) { return keptTableValue(stack, interpreter(ud), true); }

int patch_talias(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        if (!patcher_append_word(pd, wordType(taliasPos), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "sfs") != PATCH_OK) {
            patcher_print(pd, "Init: incorrect arguments for talias\n");
            return PATCH_NOTOK;
        }
        // The format "sfs" is new name, index, table, so they come off as table, index, new name.
        const char *table = patch_stack_pop_string(stack);
        const uint32_t index = toCount(patch_stack_pop_float(stack));
        const char *name = patch_stack_pop_string(stack);
        sp_ftbl *ft = nullptr;
        if (patcher_ftmap_search(pd, table, &ft) != PATCH_OK)
            return fail(pd, "talias: could not find table '%s'\n", table);
        // With 8 points, indexes 0 to 7 are accepted and 8 is refused. An empty table refuses all
        // of them.
        if (index >= ft->size) // the alias would point past the table
            return fail(pd, "talias: index out of range for table '%s'\n", table);
        // The alias is the address of one point, so a "set" on the name changes what readers of
        // the table get. It stays valid only while the table's storage stays where it is.
        return addAlias(pd, name, &ft->table[index], patcher_ud_kind::value);
    }
    default:
        return popPassArguments(stack, pd->mode, "sfs");
    }
}

int patch_ref(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE:
        if (!patcher_append_word(pd, wordType(refPos), nullptr))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "s") != PATCH_OK)
            return fail(pd, "ref: Invalid arguments.");
        // In create mode the step after this one has not been appended yet, so the name is merely
        // taken off the stack and the binding waits for the init pass.
        patch_stack_pop_string(stack);
        return PATCH_OK;
    case PATCH_INIT: {
        const char *name = patch_stack_pop_string(stack);
        if (!name)
            return PATCH_NOTOK;
        if (!pd->next) // nothing follows: there is no state to name
            return fail(pd, "ref: no step follows '%s'\n", name);
        // The name is bound to the next step's record as it stands now. That step owns it, so it
        // goes in as an alias that the map will not free.
        return addAlias(pd, name, pd->next->ud, patcher_ud_kind::record);
    }
    // Compute mode finds no name on the stack to pop, and destroy mode has no record to free, as
    // the step was appended with null.
    default:
        return PATCH_OK;
    }
}
