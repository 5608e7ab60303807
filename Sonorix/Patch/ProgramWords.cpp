// Words that reach beyond the program's own text: word libraries, named functions, other
// program text, nested programs filling tables, writing the program back, printing, the
// input stream and lists of strings. Files, libraries and streams are touched in create,
// init and destroy mode only ("in" reads its stream in compute mode); in a sandbox the
// words that reach files, libraries or streams refuse.

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>

using namespace patch::detail;

namespace {

// The path buffer is one byte longer than this for the terminating zero, so a path of 511
// characters fits and one of 512 is refused.
constexpr std::size_t maxLibraryPath = 511;

// Reports a create failure in three ways at once: the message, the stack's error count and
// PATCH_NOTOK. `message` is used as a format with `name` as its single argument, so it may hold at
// most one %s; a message without one ignores `name`.
int fail(patcher_data *pd, const char *message, const char *name = "")
{
    patcher_print(pd, message, name);
    pd->patch.stack.error++;
    return PATCH_NOTOK;
}

/// Parses inside the parse of this program, one level deeper.
template <class Parse> int nested(patcher_data *pd, Parse parse)
{
    // The depth is raised just for the duration of the parse and comes back down whatever the
    // result, so words that follow one another do not add up, while words inside one another do.
    // Callers ask refusedNesting before they get here.
    pd->nesting++;
    const int result = parse();
    pd->nesting--;
    return result;
}

/// Parses a program file into `list` as the interpreter's program file for that parse.
int parseFile(patcher_data *pd, const char *file, patcher_list *list)
{
    std::FILE *fp = std::fopen(file, "r");
    if (!fp) {
        patcher_print(pd, "There was an issue opening the file \"%s\"\n", file);
        return PATCH_NOTOK;
    }
    // plumbing_parse takes no file argument and is given its input through pd->fp. The outer file
    // is put back afterwards, so that a program file which loads another can go on being read from
    // where it stopped.
    std::FILE *saved = pd->fp;
    pd->fp = fp;
    const int result = nested(pd, [&] { return plumbing_parse(pd, list); });
    pd->fp = saved;
    std::fclose(fp);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Word libraries and named functions

int loadLibrary(patch_stack *stack, patcher_data *pd, bool indexed)
{
    const char *word = indexed ? "fli" : "fl";
    const char *format = indexed ? "sfs" : "ss";
    switch (pd->mode) {
    case PATCH_CREATE: {
        // The step enters the list before any check, with no record of its own: what is loaded
        // belongs to the map under its name, not to this step.
        if (!patcher_append_word(pd, wordType(indexed ? fliPos : flPos), nullptr))
            return PATCH_NOTOK;
        if (refusedBySandbox(pd, word))
            return PATCH_NOTOK;
        if (patch_check_args(stack, format) != PATCH_OK)
            return fail(pd, "Not enough arguments for fload\n");
        // Arguments come off in the reverse of the format, since the last one written is on top.
        // For "sfs" that is the file, then the index, then the name under which the function is
        // registered.
        const char *file = patch_stack_pop_string(stack);
        const uint32_t index = indexed ? toCount(patch_stack_pop_float(stack)) : 0;
        const char *name = patch_stack_pop_string(stack);
        char path[maxLibraryPath + 1];
        // The directory is put in front unless the file begins with '.'. With PATCH_PLUGIN_PATH
        // set to "/opt/p", "a.so" becomes "/opt/p/a.so" while "./a.so" stays as written. Without
        // the variable the file is passed on unchanged, and dlopen applies its own search rules to
        // a name with no slash.
        const char *dir = std::getenv("PATCH_PLUGIN_PATH");
        const int length = dir && file[0] != '.' ? std::snprintf(path, sizeof path, "%s/%s", dir, file)
                                                 : std::snprintf(path, sizeof path, "%s", file);
        // snprintf returns the length the whole path would have needed, not the length it stored,
        // so a value above the limit means the buffer holds a cut path.
        if (length < 0 || static_cast<std::size_t>(length) > maxLibraryPath) {
            // A cut path could name another library.
            patcher_print(pd, "Error loading %s: path too long\n", name);
            return PATCH_NOTOK;
        }
        // RTLD_NOW resolves the library's functions here, so a missing one fails in create and not
        // in the middle of a compute pass. RTLD_GLOBAL also offers the symbols of an "fl" library
        // to libraries opened later; "fli" does not ask for that.
        void *handle = dlopen(path, indexed ? RTLD_NOW : RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            patcher_print(pd, "Error loading %s: %s\n", name, dlerror());
            return PATCH_NOTOK;
        }
        auto *record = static_cast<patcher_extfn *>(std::calloc(1, sizeof(patcher_extfn)));
        if (!record) {
            dlclose(handle);
            return PATCH_NOTOK;
        }
        record->handle = handle;
        bool loaded = false;
        if (indexed) {
            // An indexed library holds several word functions and writes the chosen one through
            // the pointer. Both the return code and the pointer are checked, because a record
            // without a function must not reach the map.
            record->load_multi = reinterpret_cast<int (*)(int, patch_word_fn *)>(dlsym(handle, "patch_return_ugen_multi"));
            loaded = record->load_multi && record->load_multi(static_cast<int>(index), &record->fun) == PATCH_OK &&
                     record->fun;
            if (!loaded)
                patcher_print(pd, "fli: could not load\n");
        } else {
            record->load = reinterpret_cast<patch_word_fn (*)()>(dlsym(handle, "patch_return_ugen"));
            record->fun = record->load ? record->load() : nullptr;
            loaded = record->fun != nullptr;
            if (!loaded)
                patcher_print(pd, "Error loading %s: %s\n", name, "no word function");
        }
        // The order of the test matters: the map is not touched unless loading worked. Until the
        // add succeeds, the record and the handle belong to this function and are released here;
        // after it, the map has the record and the library stays open for the steps that call into
        // it.
        if (!loaded || patcher_ftmap_add_userdata(pd, name, record, patcher_ud_kind::function) != PATCH_OK) {
            std::free(record);
            dlclose(handle);
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    }
    default:
        return popPassArguments(stack, pd->mode, format);
    }
}

// The record of an "fc" step. It points at the shared library record instead of copying the
// handle, so that several steps naming the same function all see when the handle has been taken.
struct CloseRecord {
    patcher_extfn *source; // in the map until the destroy pass is over
};

} // namespace

int patch_fl(patch_stack *stack, void *ud) { return loadLibrary(stack, interpreter(ud), false); }

int patch_fli(patch_stack *stack, void *ud) { return loadLibrary(stack, interpreter(ud), true); }

// Closing is spread over the passes: create looks the function up by name, init drops the name
// from the stack, and destroy hands the library handle to pd->closing. Nothing is closed in this
// function itself.
int patch_fc(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = static_cast<CloseRecord *>(std::calloc(1, sizeof(CloseRecord)));
        // One branch covers both failures, as freeing null does nothing. Once the append succeeds
        // the step owns the record, so the error returns below leave it for the destroy pass to
        // free.
        if (!record || !patcher_append_word(pd, wordType(fcPos), record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        if (patch_check_args(stack, "s") != PATCH_OK)
            return fail(pd, "Not enough arguments for fclose\n");
        const char *name = patch_stack_pop_string(stack);
        void *found = nullptr;
        if (patcher_ftmap_search_userdata(pd, name, &found, patcher_ud_kind::function) != PATCH_OK) {
            stack->error++;
            return PATCH_NOTOK;
        }
        record->source = static_cast<patcher_extfn *>(found);
        return PATCH_OK;
    }
    case PATCH_INIT:
        patch_stack_pop_string(stack);
        return PATCH_OK;
    case PATCH_DESTROY: {
        auto *record = static_cast<CloseRecord *>(currentRecord(pd));
        // Closed after the pass: a later step may still call into the library while it ends.
        // Taking the handle from its record closes each opening once, however many "fc" name it.
        if (record && record->source && record->source->handle && pd->closing) {
            pd->closing->push_back(record->source->handle);
            record->source->handle = nullptr;
        }
        std::free(record);
        pd->last->ud = nullptr;
        return PATCH_OK;
    }
    default:
        return PATCH_OK;
    }
}

// Runs a registered function as a word. Each step has its own record with a copy of the function
// pointer and user data, so two "fe" steps with the same name keep separate state.
int patch_fe(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    // In create mode this word has no step yet, so there is no record to fetch; the case below
    // makes one.
    auto *record = static_cast<patcher_extfn *>(pd->mode == PATCH_CREATE ? nullptr : currentRecord(pd));
    switch (pd->mode) {
    case PATCH_CREATE: {
        record = static_cast<patcher_extfn *>(std::calloc(1, sizeof(patcher_extfn)));
        if (!record || !patcher_append_word(pd, wordType(fePos), record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        if (patch_check_args(stack, "s") != PATCH_OK)
            return fail(pd, "Not enough arguments for fexec\n");
        const char *name = patch_stack_pop_string(stack);
        void *found = nullptr;
        if (patcher_ftmap_search_userdata(pd, name, &found, patcher_ud_kind::function) != PATCH_OK) {
            stack->error++;
            return PATCH_NOTOK;
        }
        const auto *source = static_cast<const patcher_extfn *>(found);
        // The registered user data is just the starting value. The function receives the address
        // of this copy, so it can store its own state there in create and find it again in later
        // passes.
        record->fun = source->fun;
        record->ud = source->ud;
        // The name has already been popped, so the function finds its own arguments on top of the
        // stack. Its result decides whether create succeeds; the results of later passes are not
        // looked at.
        return record->fun ? record->fun(pd, stack, &record->ud) : PATCH_OK;
    }
    case PATCH_INIT:
        // The name string is on the stack in init passes but not in compute passes. Dropping it
        // here lets both modes share the call below with the same stack layout.
        patch_stack_pop_string(stack);
        [[fallthrough]];
    case PATCH_COMPUTE:
        if (record && record->fun)
            record->fun(pd, stack, &record->ud);
        return PATCH_OK;
    default:
        // The function gets a last call in destroy mode while its user data still exists, so it
        // can release what it stored there. The library must therefore still be open at this
        // point, which is why "fc" puts off closing.
        if (record && record->fun)
            record->fun(pd, stack, &record->ud);
        std::free(record);
        if (pd->last)
            pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Other program text

int patch_load(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_INIT) {
        patch_stack_pop_string(stack);
        return PATCH_OK;
    }
    if (pd->mode != PATCH_CREATE)
        return PATCH_OK;
    if (!patcher_append_word(pd, wordType(loadPos), nullptr))
        return PATCH_NOTOK;
    if (refusedBySandbox(pd, "load") || refusedNesting(pd, "load"))
        return PATCH_NOTOK;
    if (patch_check_args(stack, "s") != PATCH_OK) {
        patcher_print(pd, "Not enough arguments for load.\n");
        return PATCH_NOTOK;
    }
    // The file is parsed into pd->tmp with the current names, unlike "render", which has a list
    // and a map of its own. That is why this word needs no record and merely drops the file name
    // in init.
    return parseFile(pd, patch_stack_pop_string(stack), pd->tmp);
}

int patch_eval(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_INIT) {
        patch_stack_pop_string(stack);
        return PATCH_OK;
    }
    if (pd->mode != PATCH_CREATE)
        return PATCH_OK;
    if (!patcher_append_word(pd, wordType(evalPos), nullptr))
        return PATCH_NOTOK;
    // There is no sandbox check, because the text comes from the program itself. Words inside it
    // that reach files or streams make that check on their own.
    if (refusedNesting(pd, "eval"))
        return PATCH_NOTOK;
    if (patch_check_args(stack, "s") != PATCH_OK) {
        patcher_print(pd, "Not enough arguments for eval.\n");
        return PATCH_NOTOK;
    }
    const char *text = patch_stack_pop_string(stack);
    return nested(pd, [&] { return plumbing_parse_string(pd, pd->tmp, text); });
}

namespace {

// A rendered file keeps its own steps and its own names, so a table it defines does not collide
// with one of the same name in the outer program.
struct RenderRecord {
    patcher_list list;
    patcher_ftmap map;
};

/// Runs `body` with the sub-program's names current.
template <class Body> void withMap(patcher_data *pd, patcher_ftmap *map, Body body)
{
    // The map functions take no map argument and work on pd->ftmap, so switching that pointer is
    // what gives the sub-program its own names. Restoring the saved value, not a fixed one, lets
    // one rendered file render another.
    auto *saved = pd->ftmap;
    pd->ftmap = map;
    body();
    pd->ftmap = saved;
}

} // namespace

int patch_render(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    auto *record = static_cast<RenderRecord *>(pd->mode == PATCH_CREATE ? nullptr : currentRecord(pd));
    switch (pd->mode) {
    case PATCH_CREATE: {
        record = static_cast<RenderRecord *>(std::malloc(sizeof(RenderRecord)));
        if (!record || !patcher_append_word(pd, wordType(renderPos), record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        // List and map are set up before any check can return. The step already owns this malloc'd
        // record, and the destroy case walks both structures even after a refused create; left
        // unset, they would hold stray pointers.
        plumbing_init(&record->list);
        withMap(pd, &record->map, [&] { patcher_ftmap_init(pd); });
        if (refusedBySandbox(pd, "render") || refusedNesting(pd, "render"))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "s") != PATCH_OK) {
            patcher_print(pd, "Not enough arguments for render.\n");
            return PATCH_NOTOK;
        }
        const char *file = patch_stack_pop_string(stack);
        int result = PATCH_NOTOK;
        withMap(pd, &record->map, [&] { result = parseFile(pd, file, &record->list); });
        return result;
    }
    case PATCH_INIT:
        patch_stack_pop_string(stack);
        [[fallthrough]];
    case PATCH_COMPUTE:
        // The sub-program runs on the same interpreter and the same stack, so whatever numbers it
        // leaves there are the output of "render".
        if (record)
            withMap(pd, &record->map, [&] { plumbing_compute(pd, &record->list, pd->mode); });
        return PATCH_OK;
    default:
        if (record) {
            withMap(pd, &record->map, [&] {
                // The order is fixed. The destroy pass needs the steps and the records they point
                // at; an "slist" step, for example, frees its lines through a record that the map
                // owns. So the steps go after the pass and the map goes last.
                plumbing_compute(pd, &record->list, PATCH_DESTROY);
                plumbing_destroy(&record->list);
                patcher_ftmap_destroy(pd);
            });
            std::free(record);
            pd->last->ud = nullptr;
        }
        return PATCH_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Tables filled by a nested program

namespace {

// Owns the inner interpreter and its sound data, so that each early return in fillFromProgram
// cleans up. The interpreter goes first because its `sp` points at the data destroyed after it.
struct NestedInterpreter {
    patcher_data *pd = nullptr;
    sp_data *sp = nullptr;
    ~NestedInterpreter()
    {
        if (pd) {
            patcher_clean(pd);
            delete pd;
        }
        sp_destroy(&sp);
    }
};

/// Runs a nested program for `size` passes, one point per pass; a failed parse leaves 0.0.
void fillFromProgram(patcher_data *outer, sp_ftbl *ft, uint32_t size, const char *text, bool isFile)
{
    NestedInterpreter nested;
    nested.pd = new (std::nothrow) patcher_data();
    if (!nested.pd)
        return;
    auto *pd = nested.pd;
    patcher_register(pd);
    patcher_init(pd);
    // Limits and streams are carried in, so a sandboxed or redirected program stays so.
    pd->sandbox = outer->sandbox;
    pd->max_table_size = outer->max_table_size;
    // Starting from the outer depth makes the limit hold across interpreters: if the outer one is
    // at depth 2, the inner begins at 3 and not at 0, so programs cannot go deeper by each filling
    // a table from the next.
    pd->nesting = outer->nesting + 1;
    pd->log = outer->log;
    pd->input = outer->input;
    pd->patch.stack.messages = outer->patch.stack.messages;
    sp_create(&nested.sp);
    if (!nested.sp)
        return;
    // The inner program runs at the outer sample rate, so frequencies and times in it mean the
    // same. Seeding the inner data from the outer seed makes random tables repeatable without
    // drawing on the outer program's own random sequence.
    nested.sp->sample_rate = outer->sp ? outer->sp->sample_rate : nested.sp->sample_rate;
    sp_srand(nested.sp, outer->seed);
    // Inner words that read the length see the table size, as one pass makes one point.
    nested.sp->length = size;
    pd->sp = nested.sp;
    int parsed = PATCH_NOTOK;
    if (isFile) {
        if (patcher_open_file(pd, text) == PATCH_OK) {
            parsed = patcher_parse(pd);
            patcher_close_file(pd);
        }
    } else {
        parsed = patcher_parse_string(pd, text);
    }
    if (parsed != PATCH_OK)
        return;
    // One init pass is followed by `size` compute passes, and the top of the stack after each is
    // the next point. For size 4 the passes fill table[0] to table[3]; a program that just pushes
    // 0.5 gives four times 0.5.
    patcher_compute(pd, PATCH_INIT);
    for (uint32_t i = 0; i < size; i++) {
        patcher_compute(pd, PATCH_COMPUTE);
        ft->table[i] = patch_stack_pop_float(&pd->patch.stack);
    }
}

int fillWord(patch_stack *stack, patcher_data *pd, bool isFile)
{
    const char *word = isFile ? "gen_patch" : "gen_eval";
    switch (pd->mode) {
    case PATCH_CREATE: {
        if (!patcher_append_word(pd, wordType(isFile ? gen_patchPos : gen_evalPos), nullptr))
            return PATCH_NOTOK;
        // Only the file form is refused in a sandbox. The text form opens nothing itself, and the
        // inner interpreter inherits the sandbox flag for the words inside the text.
        if ((isFile && refusedBySandbox(pd, word)) || refusedNesting(pd, word))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "sfs") != PATCH_OK) {
            patcher_print(pd, "Not enough arguments for %s\n", word);
            return PATCH_NOTOK;
        }
        const char *text = patch_stack_pop_string(stack);
        const uint32_t size = toCount(patch_stack_pop_float(stack));
        const char *name = patch_stack_pop_string(stack);
        // The size comes from the program, so it is checked before any memory is asked for.
        if (refusedSize(pd, word, size))
            return PATCH_NOTOK;
        sp_ftbl *ft = nullptr;
        if (!pd->sp || sp_ftbl_create(pd->sp, &ft, size) != SP_OK)
            return fail(pd, "%s: could not make the table\n", word);
        // The map takes the table over before it is filled; if the add fails, it is still ours to
        // destroy. The inner program has maps of its own and cannot reach this table or any other
        // outer name.
        if (patcher_ftmap_add(pd, name, ft) != PATCH_OK) {
            sp_ftbl_destroy(&ft);
            return PATCH_NOTOK;
        }
        fillFromProgram(pd, ft, size, text, isFile);
        return PATCH_OK;
    }
    // The table was filled once in create. Later passes do not run the inner program again and
    // deal with the arguments alone.
    default:
        return popPassArguments(stack, pd->mode, "sfs");
    }
}

} // namespace

int patch_gen_eval(patch_stack *stack, void *ud) { return fillWord(stack, interpreter(ud), false); }

int patch_gen_patch(patch_stack *stack, void *ud) { return fillWord(stack, interpreter(ud), true); }

// ---------------------------------------------------------------------------------------------
// Writing back and printing

int patch_writecode(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode == PATCH_INIT) {
        patch_stack_pop_string(stack);
        return PATCH_OK;
    }
    if (pd->mode != PATCH_CREATE)
        return PATCH_OK;
    if (!patcher_append_word(pd, wordType(writecodePos), nullptr))
        return PATCH_NOTOK;
    if (refusedBySandbox(pd, "writecode"))
        return PATCH_NOTOK;
    if (patch_check_args(stack, "s") != PATCH_OK) {
        patcher_print(pd, "writecode: not enough arguments\n");
        return PATCH_NOTOK;
    }
    const char *file = patch_stack_pop_string(stack);
    // Opening with "w" empties an existing file at once, which is why the sandbox and argument
    // checks come first.
    std::FILE *out = std::fopen(file, "w");
    if (!out) {
        patcher_print(pd, "There was a problem opening %s", file);
        return PATCH_NOTOK;
    }
    patcher_write_code(pd, out);
    std::fclose(out);
    return PATCH_OK;
}

namespace {

// The label is copied and cut to 127 characters, whereas `text` is a borrowed pointer. `first`
// makes the first compute pass print even when its value equals the one seen in create.
struct PrintRecord {
    int first;
    int type; // 0 number, 1 string
    char label[128];
    float last;
    const char *text;
};

} // namespace

int patch_print(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    auto *record = static_cast<PrintRecord *>(pd->mode == PATCH_CREATE ? nullptr : currentRecord(pd));
    switch (pd->mode) {
    case PATCH_CREATE: {
        record = static_cast<PrintRecord *>(std::calloc(1, sizeof(PrintRecord)));
        if (!record || !patcher_append_word(pd, wordType(printPos), record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        if (patch_check_args(stack, "ns") != PATCH_OK)
            return fail(pd, "Not enough arguments for print\n");
        const char *label = patch_stack_pop_string(stack);
        // With the label gone, the top entry is the value to print. Its type is fixed here for the
        // life of the step, and the later passes use it to decide whether a string or a number is
        // handled.
        record->type = patch_stack_get_last(stack)->type;
        if (record->type == 1) {
            // The value is put back after being read, because "print" passes it on to the next
            // word. The label is the one argument it consumes.
            record->text = patch_stack_pop_string(stack);
            patch_stack_push_string(stack, record->text);
        } else {
            record->last = patch_stack_pop_float(stack);
            patch_stack_push_float(stack, record->last);
        }
        std::snprintf(record->label, sizeof record->label, "%s", label);
        record->first = 1;
        return PATCH_OK;
    }
    case PATCH_INIT:
        patch_stack_pop_string(stack);
        if (record && record->type == 1)
            patch_stack_push_string(stack, patch_stack_pop_string(stack));
        else
            patch_stack_push_float(stack, patch_stack_pop_float(stack));
        return PATCH_OK;
    case PATCH_COMPUTE: {
        if (!record || record->type == 1)
            return PATCH_OK; // strings are not on the stack in compute passes
        const float x = patch_stack_pop_float(stack);
        // A value is printed on the first compute pass and afterwards just when it changes: the
        // inputs 1, 1, 2, 2 give two lines, for 1 and 2. A NaN differs from itself and so prints
        // on each pass.
        if (record->first || x != record->last) {
            record->first = 0;
            record->last = x;
            patcher_print(pd, "%s: \"%g\",\n", record->label, double(x));
        }
        patch_stack_push_float(stack, x);
        return PATCH_OK;
    }
    default:
        std::free(record);
        if (pd->last)
            pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// The input stream

int patch_in(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE:
        if (!patcher_append_word(pd, wordType(inPos), nullptr))
            return PATCH_NOTOK;
        if (refusedBySandbox(pd, "in"))
            return PATCH_NOTOK;
        patch_stack_push_float(stack, 0.0f);
        return PATCH_OK;
    case PATCH_INIT: {
        // An existing module is kept, so a second init pass does not make another. The sandbox is
        // tested again because a refused create has already left its step in the list.
        if (!pd->last->ud && !pd->sandbox) {
            sp_in *module = nullptr;
            if (sp_in_create(&module) == SP_OK) {
                sp_in_init(pd->sp, module);
                // Set after sp_in_init, so that the interpreter's chosen stream is the one that
                // stays.
                module->stream = pd->input;
                pd->last->ud = module;
            }
        }
        patch_stack_push_float(stack, 0.0f);
        return PATCH_OK;
    }
    case PATCH_COMPUTE: {
        float out = 0.0f;
        // Without a module, as after a refusal or a failed create, the word still pushes one
        // number, 0.0, so the words that follow keep their stack layout.
        if (auto *module = static_cast<sp_in *>(currentRecord(pd)))
            sp_in_compute(pd->sp, module, nullptr, &out);
        patch_stack_push_float(stack, out);
        return PATCH_OK;
    }
    default: {
        auto *module = static_cast<sp_in *>(currentRecord(pd));
        if (module) {
            sp_in_destroy(&module);
            pd->last->ud = nullptr;
        }
        return PATCH_OK;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Lists of strings

namespace {

struct StringList {
    char **lines;
    uint64_t count;
};

// The line is borrowed from the list and lasts until the "slist" step frees its lines.
struct ChosenRecord {
    const char *line;
};

// Frees the lines and their array but not the list structure, and leaves it empty, so a second
// call finds nothing to free.
void freeLines(StringList *list)
{
    for (uint64_t i = 0; i < list->count; i++)
        std::free(list->lines[i]);
    std::free(list->lines);
    list->lines = nullptr;
    list->count = 0;
}

/// Reads at most `limit` lines; the array grows as lines arrive, never by the count asked for.
bool readLines(StringList *list, std::FILE *in, uint32_t limit)
{
    uint64_t capacity = 0;
    char *line = nullptr;
    std::size_t lineCapacity = 0;
    long n = 0;
    // The limit is tested before reading, so no line beyond it is taken from the file. The line
    // buffer is reused between rounds, so each stored line has to be a copy.
    while (list->count < limit && (n = patch_getline(&line, &lineCapacity, in)) >= 0) {
        // Just the newline is removed. A last line without one is kept whole, and a blank line
        // counts as an empty string.
        if (n > 0 && line[n - 1] == '\n')
            line[n - 1] = '\0';
        // Room is made for 16 lines at first and doubled when full, so the 17th line raises it to
        // 32.
        if (list->count == capacity) {
            capacity = capacity ? capacity * 2 : 16;
            auto *bigger = static_cast<char **>(std::realloc(list->lines, capacity * sizeof(char *)));
            // A failed realloc leaves the old array valid and list->lines still pointing at it.
            // The lines read so far remain usable and are freed as usual.
            if (!bigger)
                break;
            list->lines = bigger;
        }
        list->lines[list->count] = strdup(line);
        // The count is raised after the copy succeeds, so entries below `count` are never null. A
        // short file or a failed allocation gives a shorter list, and its users go by `count`, not
        // by the number asked for.
        if (!list->lines[list->count])
            break;
        list->count++;
    }
    std::free(line);
    return true;
}

/// The string list under `name`, or null after "Could not find ftable %s".
StringList *findList(patcher_data *pd, const char *name)
{
    // The hash picks one of the 256 buckets. The chain starts behind `root`, which serves as a
    // head and not as an entry.
    for (auto *e = pd->ftmap->bucket[patch_hash(name)].root.next; e; e = e->next) {
        if (std::strcmp(e->name, name) == 0) {
            // A name that belongs to something else, such as a table or a function, ends the
            // search and is reported like a missing one. Without the kind test its pointer would
            // be read as a StringList.
            if (e->type == 2 && e->kind == patcher_ud_kind::string_list)
                return static_cast<StringList *>(e->ud);
            break;
        }
    }
    patcher_print(pd, "Could not find ftable %s\n", name);
    pd->patch.stack.error++;
    return nullptr;
}

} // namespace

int patch_slist(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    switch (pd->mode) {
    case PATCH_CREATE: {
        patcher_pipe *step = patcher_append_word(pd, wordType(slistPos), nullptr);
        if (!step)
            return PATCH_NOTOK;
        if (refusedBySandbox(pd, "slist"))
            return PATCH_NOTOK;
        if (patch_check_args(stack, "sfs") != PATCH_OK) {
            patcher_print(pd, "Not enough arguments for slist\n");
            return PATCH_NOTOK;
        }
        const char *file = patch_stack_pop_string(stack);
        const uint32_t count = toCount(patch_stack_pop_float(stack));
        const char *name = patch_stack_pop_string(stack);
        std::FILE *in = std::fopen(file, "r");
        if (!in) {
            patcher_print(pd, "slist: could not load file %s\n", file);
            return PATCH_NOTOK;
        }
        auto *list = static_cast<StringList *>(std::calloc(1, sizeof(StringList)));
        if (!list) {
            std::fclose(in);
            return PATCH_NOTOK;
        }
        readLines(list, in, count);
        std::fclose(in);
        if (patcher_ftmap_add_userdata(pd, name, list, patcher_ud_kind::string_list) != PATCH_OK) {
            freeLines(list);
            std::free(list);
            return PATCH_NOTOK;
        }
        step->ud = list; // the map owns the record; the step frees its lines
        return PATCH_OK;
    }
    case PATCH_INIT:
    case PATCH_COMPUTE:
        return popPassArguments(stack, pd->mode, "sfs");
    default:
        // Frees the lines alone; the structure stays with the map. Steps that borrowed a line do
        // not read it in their own destroy case, so the order among the steps does not matter
        // here.
        if (auto *list = static_cast<StringList *>(currentRecord(pd)))
            freeLines(list);
        pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

namespace {

// Finds the line in create and keeps it in the record. "slick" therefore picks once, when the
// program is parsed, and repeats that choice in each init pass; "sget" likewise ignores a
// different index later.
int chooseLine(patch_stack *stack, patcher_data *pd, bool random)
{
    const char *word = random ? "slick" : "sget";
    switch (pd->mode) {
    case PATCH_CREATE: {
        auto *record = static_cast<ChosenRecord *>(std::calloc(1, sizeof(ChosenRecord)));
        if (!record || !patcher_append_word(pd, wordType(random ? slickPos : sgetPos), record)) {
            std::free(record);
            return PATCH_NOTOK;
        }
        if (patch_check_args(stack, random ? "s" : "fs") != PATCH_OK) {
            patcher_print(pd, "Not enough arguments for %s\n", word);
            return PATCH_NOTOK;
        }
        const char *name = patch_stack_pop_string(stack);
        const uint32_t index = random ? 0 : toCount(patch_stack_pop_float(stack));
        StringList *list = findList(pd, name);
        if (!list)
            return PATCH_NOTOK;
        uint64_t line = index;
        if (random) {
            if (list->count == 0) // no line to pick
                return fail(pd, "slick: the list %s is empty\n", name);
            line = static_cast<uint64_t>(double(sp_rand(pd->sp)) * (1.0 / 2147483648.0) * double(list->count));
            line = line < list->count ? line : list->count - 1;
        } else if (line >= list->count) {
            patcher_print(pd, "Index %u exceeds slist length %llu\n", index, (unsigned long long)list->count);
            stack->error++;
            return PATCH_NOTOK;
        }
        record->line = list->lines[line];
        patch_stack_push_string(stack, record->line);
        return PATCH_OK;
    }
    case PATCH_INIT: {
        // The same arguments as in create come off, the name first and then the index for "sget",
        // and the line found there takes their place without another search.
        patch_stack_pop_string(stack);
        if (!random)
            patch_stack_pop_float(stack);
        auto *record = static_cast<ChosenRecord *>(currentRecord(pd));
        if (record && record->line)
            patch_stack_push_string(stack, record->line);
        return PATCH_OK;
    }
    case PATCH_COMPUTE:
        // Strings are not on the stack in compute passes, so the name is absent and no line is
        // pushed. The index of "sget" is a number and still has to be dropped.
        if (!random)
            patch_stack_pop_float(stack);
        return PATCH_OK;
    default:
        std::free(currentRecord(pd));
        pd->last->ud = nullptr;
        return PATCH_OK;
    }
}

} // namespace

int patch_sget(patch_stack *stack, void *ud) { return chooseLine(stack, interpreter(ud), false); }

int patch_slick(patch_stack *stack, void *ud) { return chooseLine(stack, interpreter(ud), true); }
