/*
 * Turns text made of numbers, strings and words into a linked list of steps, then runs that list
 * in passes over a small value stack. Parsing already calls each word it meets in CREATE mode,
 * with its arguments on the stack, while later passes walk the stored steps in INIT, DESTROY or
 * another mode. Named tables and user data live in a separate hash map that words can look up. Two
 * step lists and two maps exist, so a new text can be parsed beside the current one and swapped in
 * when it succeeds. Initialisation and word registration have to come before parsing or computing.
 */
#include "Sonorix/Patch/Patcher.hpp"

#include "Sonorix/Patch/PatchWords.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <new>
#include <string>

namespace {

// The copy comes from malloc, so its owner releases it with free. It adds the terminator that a
// string_view lacks, and returns null when allocation fails.
char *copyText(std::string_view text)
{
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

bool isSeparator(char c) { return c == '\n' || c == ' ' || c == '(' || c == ')'; }
bool isQuote(char c) { return c == '"' || c == '\''; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Digits with at most one point.
bool isDecimal(std::string_view s)
{
    // Empty text would pass, but patch_lexer always hands over at least one character. "1.2.3"
    // fails at its second point.
    int points = 0;
    for (char c : s) {
        if (c == '.') {
            if (++points > 1)
                return false;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

const char *kindName(patcher_ud_kind kind)
{
    switch (kind) {
    case patcher_ud_kind::value: return "variable";
    case patcher_ud_kind::function: return "function";
    case patcher_ud_kind::string_list: return "string list";
    case patcher_ud_kind::record: return "record";
    }
    return "userdata";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Stack

extern "C" int patch_stack_push_float(patch_stack *s, float value)
{
    // The error count is sticky: once it is above zero, pushes and pops do nothing until
    // patch_stack_init clears it. One failure therefore stops a whole chain of words without each
    // of them testing for it.
    if (s->error)
        return PATCH_NOTOK;
    if (s->pos >= PATCH_STACK_SIZE) {
        std::fprintf(s->messages, "Stack limit of %d reached, cannot push float value.\n", PATCH_STACK_SIZE);
        s->error++;
        return PATCH_NOTOK;
    }
    // pos is the next free slot, so the top value sits at pos - 1. The last field tags the entry:
    // 0 for a float, 1 for a string.
    s->stack[s->pos] = {value, nullptr, 0};
    s->pos++;
    return PATCH_OK;
}

extern "C" int patch_stack_push_string(patch_stack *s, const char *text)
{
    if (s->error)
        return PATCH_NOTOK;
    if (s->pos >= PATCH_STACK_SIZE) {
        std::fprintf(s->messages, "Stack limit of %d reached, cannot push string value.\n", PATCH_STACK_SIZE);
        s->error++;
        return PATCH_NOTOK;
    }
    // Just the pointer is stored, so the text must outlive its stay on the stack.
    s->stack[s->pos] = {0.0f, text, 1};
    s->pos++;
    return PATCH_OK;
}

extern "C" float patch_stack_pop_float(patch_stack *s)
{
    if (s->error)
        return 0.0f;
    if (s->pos == 0) {
        std::fprintf(s->messages, "Stack is empty.\n");
        s->error++;
        return 0.0f;
    }
    // The type is tested before pos moves, so a mismatch leaves the value in place and raises the
    // error instead.
    if (s->stack[s->pos - 1].type != 0) {
        std::fprintf(s->messages, "Value is not a float.\n");
        s->error++;
        return 0.0f;
    }
    return s->stack[--s->pos].fval;
}

extern "C" const char *patch_stack_pop_string(patch_stack *s)
{
    if (s->error)
        return nullptr;
    if (s->pos == 0) {
        std::fprintf(s->messages, "Stack is empty.\n");
        s->error++;
        return nullptr;
    }
    if (s->stack[s->pos - 1].type != 1) {
        std::fprintf(s->messages, "Value is not a string.\n");
        s->error++;
        return nullptr;
    }
    return s->stack[--s->pos].sval;
}

// Checks the top of the stack against a format without popping anything. The last letter describes
// the top value: with pos at 5 and "sf", entry 3 must be a string and entry 4 a float. Letters
// other than s and f accept either type. A mismatch raises the sticky error, so the pops that
// follow yield 0 or null.
extern "C" int patch_check_args(patch_stack *s, const char *format)
{
    if (s->error)
        return PATCH_NOTOK;
    const auto n = static_cast<int32_t>(std::strlen(format));
    if (s->pos < n) {
        s->error++;
        return PATCH_NOTOK;
    }
    for (int32_t i = 0; i < n; i++) {
        const auto type = s->stack[s->pos - n + i].type;
        if ((format[i] == 's' && type != 1) || (format[i] == 'f' && type != 0)) {
            s->error++;
            return PATCH_NOTOK;
        }
    }
    return PATCH_OK;
}

extern "C" int patcher_get_mode(const patcher_data *pd) { return pd->mode; }

int patch_stack_init(patch_stack *s)
{
    s->pos = 0;
    s->error = 0;
    return PATCH_OK;
}

// Needs at least one value on the stack, since it indexes pos - 1 without a test.
patch_stack_entry *patch_stack_get_last(patch_stack *s) { return &s->stack[s->pos - 1]; }

// ---------------------------------------------------------------------------------------------
// Dictionary

uint32_t patch_hash(std::string_view name)
{
    // The multiplication wraps at 32 bits and the character is sign-extended before the xor, so
    // bytes above 127 flip the high bits as well. For "a": 5381 * 33 = 177573, xor 97 gives
    // 177604, and modulo 256 that is bucket 196. The word dictionary and the table map both rely
    // on this 0 to 255 range.
    uint32_t h = 5381;
    for (char c : name) {
        h = (h * 33u) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h %= 2147483647u;
    }
    return h % 256u;
}

int patch_htable_init(patch_bucket *dict)
{
    for (int i = 0; i < 256; i++) {
        dict[i].count = 0;
        dict[i].root.next = nullptr;
        // An empty bucket's tail points at its own root, so appending needs no special case for
        // the first entry. This also means that the buckets must not be moved in memory once
        // initialised.
        dict[i].last = &dict[i].root;
    }
    return PATCH_OK;
}

int patch_htable_add(patch_bucket *dict, std::string_view name, uint32_t index)
{
    auto &bucket = dict[patch_hash(name)];
    auto *entry = static_cast<patch_entry *>(std::malloc(sizeof(patch_entry)));
    if (!entry)
        return PATCH_NOTOK;
    entry->val = index;
    entry->key = copyText(name);
    entry->next = nullptr;
    // Entries go to the tail and duplicates are not rejected. patch_search walks from the front,
    // so the first one added under a name wins.
    bucket.last->next = entry;
    bucket.last = entry;
    bucket.count++;
    return PATCH_OK;
}

int patch_search(patch_bucket *dict, std::string_view name, uint32_t *index)
{
    for (auto *e = dict[patch_hash(name)].root.next; e; e = e->next) {
        // A key is null when its copy could not be allocated; such an entry is skipped.
        if (e->key && name == e->key) {
            *index = e->val;
            return PATCH_OK;
        }
    }
    return PATCH_NOTOK;
}

int patch_htable_destroy(patch_bucket *dict)
{
    for (int i = 0; i < 256; i++) {
        auto *e = dict[i].root.next;
        while (e) {
            // The successor has to be read before the entry that holds it is freed.
            auto *next = e->next;
            std::free(e->key);
            std::free(e);
            e = next;
        }
        dict[i].root.next = nullptr;
        dict[i].last = &dict[i].root;
        dict[i].count = 0;
    }
    return PATCH_OK;
}

int patch_register_func(patch_data *pd, patch_word *words)
{
    // The array must end with an entry whose name is null. The value stored for each name is its
    // position, which patch_exec later uses as an index into flist, so both must keep the same
    // order.
    uint32_t n = 0;
    for (; words[n].name; n++)
        patch_htable_add(pd->dict, words[n].name, n);
    pd->nfunc = n;
    return PATCH_OK;
}

int patch_exec(patch_data *pd, std::string_view name)
{
    uint32_t index = 0;
    // A name that is registered without a function is reported just like an unknown one.
    if (patch_search(pd->dict, name, &index) != PATCH_OK || !pd->flist[index].fn) {
        std::fprintf(pd->stack.messages, "Could not find function called '%.*s'.\n", int(name.size()), name.data());
        return PATCH_NOTOK;
    }
    return pd->flist[index].fn(&pd->stack, pd->flist[index].ud);
}

// ---------------------------------------------------------------------------------------------
// Interpreter

int patcher_register(patcher_data *pd)
{
    patch_word words[PATCH_WORD_COUNT + 1];
    patch_word_list(words, pd);
    // This end marker is what stops the loop in patch_register_func. It is left out of flist,
    // which holds exactly PATCH_WORD_COUNT entries.
    words[PATCH_WORD_COUNT] = {nullptr, nullptr, nullptr};
    patch_htable_init(pd->patch.dict);
    patch_register_func(&pd->patch, words);
    pd->patch.flist = static_cast<patch_word *>(std::malloc(sizeof(patch_word) * PATCH_WORD_COUNT));
    if (!pd->patch.flist)
        return PATCH_NOTOK;
    std::memcpy(pd->patch.flist, words, sizeof(patch_word) * PATCH_WORD_COUNT);
    return PATCH_OK;
}

int patcher_init(patcher_data *pd)
{
    pd->nchan = 1;
    pd->mode = PATCH_CREATE;
    pd->patch.stack.messages = stderr;
    patch_stack_init(&pd->patch.stack);
    pd->delete_ft = 1;
    // patcher_ftmap_init works through pd->ftmap, so the pointer is set first. ft2 is left alone
    // here and is set up by patcher_reinit when it is first used. As these pointers aim into pd
    // itself, pd has to stay at its address from now on.
    pd->ftmap = &pd->ft1;
    pd->ftnew = pd->ftold = &pd->ft1;
    patcher_ftmap_init(pd);
    pd->seed = static_cast<uint32_t>(std::time(nullptr));
    pd->sp = nullptr;
    pd->fp = nullptr;
    for (float &p : pd->p)
        p = 0.0f;
    pd->log = stderr;
    pd->current_pipe = 0;
    plumbing_init(&pd->main);
    plumbing_init(&pd->alt);
    pd->pipes = pd->tmp = &pd->main;
    pd->next = pd->last = nullptr;
    pd->max_table_size = PATCH_DEFAULT_MAX_TABLE_SIZE;
    pd->sandbox = 0;
    pd->nesting = 0;
    pd->input = stdin;
    pd->closing = new (std::nothrow) std::vector<void *>();
    return pd->closing ? PATCH_OK : PATCH_NOTOK;
}

int plumbing_compute(patcher_data *pd, patcher_list *list, int mode)
{
    pd->mode = mode;
    // A word may run another list through this same function, so the cursor and list pointers are
    // saved here and put back at the end.
    auto *savedNext = pd->next;
    auto *savedLast = pd->last;
    auto *savedPipes = pd->pipes;
    auto *savedTmp = pd->tmp;
    pd->pipes = list;
    auto *stack = &pd->patch.stack;
    // Teardown starts from an empty stack with no error, whatever state an earlier failed parse or
    // pass left behind.
    if (mode == PATCH_DESTROY)
        patch_stack_init(stack);
    auto *step = list->root.next;
    // The count caps the pass at npipes steps, even if a word sets pd->next back to an earlier
    // step.
    for (uint32_t n = 0; step && n < list->npipes; n++) {
        pd->next = step->next;
        if (step->type == PATCH_NUMBER_STEP) {
            // Numbers are pushed in every pass but DESTROY, strings in INIT alone. A word must
            // therefore pop its strings in INIT and keep what it needs, and must pop no constants
            // in DESTROY.
            if (mode != PATCH_DESTROY)
                patch_stack_push_float(stack, *static_cast<float *>(step->ud));
        } else if (step->type == PATCH_STRING_STEP) {
            if (mode == PATCH_INIT)
                patch_stack_push_string(stack, static_cast<const char *>(step->ud));
        } else {
            pd->last = step;
            // Types 0 and 1 are taken by constants, so a word's type is its index in flist plus
            // two: type 5 calls flist[3].
            const auto &word = pd->patch.flist[step->type - 2];
            word.fn(stack, word.ud);
        }
        // Read again after the call, because a word can change pd->next to choose which step
        // follows.
        step = pd->next;
    }
    pd->next = savedNext;
    pd->last = savedLast; // the word that ran this pass finds its own step again
    pd->pipes = savedPipes;
    pd->tmp = savedTmp;
    pd->mode = mode; // a nested pass may have changed it
    return PATCH_OK;
}

int patcher_compute(patcher_data *pd, int mode) { return plumbing_compute(pd, pd->pipes, mode); }

// Callers run this after the DESTROY pass and after the map is emptied, because dlclose may unmap
// code or data that those steps still use. The vector is emptied but kept for the next round.
void patcher_close_collected(patcher_data *pd)
{
    if (!pd->closing)
        return;
    for (void *handle : *pd->closing)
        dlclose(handle);
    pd->closing->clear();
}

int patcher_clean(patcher_data *pd)
{
    // The DESTROY pass calls words through flist and reads the steps, so it has to come before
    // both are freed.
    plumbing_compute(pd, pd->pipes, PATCH_DESTROY);
    patch_htable_destroy(pd->patch.dict);
    plumbing_destroy(pd->pipes);
    patcher_ftmap_destroy(pd);
    patcher_close_collected(pd);
    if (pd->fp) {
        std::fclose(pd->fp);
        pd->fp = nullptr;
    }
    std::free(pd->patch.flist);
    pd->patch.flist = nullptr;
    delete pd->closing;
    pd->closing = nullptr;
    return PATCH_OK;
}

int patcher_print(patcher_data *pd, const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(pd->log, format, args);
    va_end(args);
    std::fflush(pd->log);
    return PATCH_OK;
}

// Returns the list under construction, which differs from pd->pipes between patcher_reinit and
// patcher_swap.
patcher_list *patcher_get_pipes(patcher_data *pd) { return pd->tmp; }

int plumbing_init(patcher_list *list)
{
    list->npipes = 0;
    list->tick = 1;
    list->root.next = nullptr;
    list->last = &list->root;
    return PATCH_OK;
}

int plumbing_destroy(patcher_list *list)
{
    auto *step = list->root.next;
    for (uint32_t n = 0; step && n < list->npipes; n++) {
        auto *next = step->next;
        // Constants own their malloc'd data, so it goes with the step. The ud of a word step is
        // not touched, so whatever a word allocated has to be released in the DESTROY pass before
        // this call.
        if (step->type < 2)
            std::free(step->ud);
        std::free(step);
        step = next;
    }
    // Resetting the list leaves it empty and ready to be filled again.
    return plumbing_init(list);
}

namespace {

// On success a constant's ud belongs to the list. On failure null is returned and the caller still
// owns ud.
patcher_pipe *appendStep(patcher_data *pd, patcher_list *list, uint32_t type, uint64_t size, void *ud)
{
    auto *step = static_cast<patcher_pipe *>(std::malloc(sizeof(patcher_pipe)));
    if (!step) {
        patcher_print(pd, "Memory error\n");
        return nullptr;
    }
    *step = {type, size, ud, nullptr};
    list->last->next = step;
    list->last = step;
    list->npipes++;
    return step;
}

} // namespace

int patcher_add_float(patcher_data *pd, patcher_list *list, float value)
{
    auto *v = static_cast<float *>(std::malloc(sizeof(float)));
    if (!v) {
        patcher_print(pd, "Memory error\n");
        return PATCH_NOTOK;
    }
    *v = value;
    if (!appendStep(pd, list, PATCH_NUMBER_STEP, sizeof(float), v)) {
        std::free(v);
        return PATCH_NOTOK;
    }
    return PATCH_OK;
}

// Returns the list's own copy, which stays valid until plumbing_destroy frees the step.
const char *patcher_add_string(patcher_data *pd, patcher_list *list, std::string_view text)
{
    char *copy = copyText(text);
    if (!copy) {
        patcher_print(pd, "Memory error\n");
        return nullptr;
    }
    if (!appendStep(pd, list, PATCH_STRING_STEP, text.size() + 1, copy)) {
        std::free(copy);
        return nullptr;
    }
    return copy;
}

patcher_pipe *patcher_append_word(patcher_data *pd, uint32_t type, void *ud)
{
    // The step goes into pd->tmp rather than a list passed in, which is why the parse functions
    // point pd->tmp at their target while words run.
    return appendStep(pd, pd->tmp, type, 0, ud);
}

int patcher_add_ugen(patcher_data *pd, uint32_t type, void *ud)
{
    return patcher_append_word(pd, type, ud) ? PATCH_OK : PATCH_NOTOK;
}

// ---------------------------------------------------------------------------------------------
// Text

std::string_view patch_tokenizer(std::string_view text, std::size_t *pos, bool *quoted)
{
    // Returns the next token and moves pos past it and the gap behind it. In "440 0.5" the first
    // call takes three characters, consumes the space and stops at pos 4. Newlines and parentheses
    // separate like spaces, but a gap skips just spaces after its first character, so two newlines
    // in a row yield an empty token, which patcher_lexer ignores.
    enum { plain, inQuotes, gap, comment } state = plain;
    const std::size_t start = *pos;
    std::size_t length = 0;
    while (*pos < text.size()) {
        const char c = text[*pos];
        if (state == plain) {
            if (isSeparator(c)) {
                state = gap;
                ++*pos;
                continue;
            }
            if (c == '#') {
                // The '#' is not consumed yet; the next turn counts it in the comment state, so
                // the token keeps it and patch_lexer can recognise it.
                state = comment;
                continue;
            }
            if (isQuote(c))
                state = inQuotes;
        } else if (state == inQuotes) {
            // Either quote character closes a string, whichever one opened it. The closing quote
            // is still counted in the length, since patcher_lexer strips one character from each
            // end.
            if (isQuote(c))
                state = gap;
        } else if (state == gap) {
            if (c != ' ')
                break;
            ++*pos;
            continue;
        } else if (c == '\n') {
            state = gap;
        }
        length++;
        ++*pos;
    }
    if (quoted)
        *quoted = state == inQuotes;
    return text.substr(start, length);
}

patch_token patch_lexer(std::string_view t)
{
    // The first character decides the type. "-3" and "-.5" are numbers, while a lone "-" and ".5"
    // are words, because a point counts as a number's start just after a minus.
    if (t.empty())
        return patch_token::empty;
    const char c = t[0];
    if (isDigit(c))
        return isDecimal(t) ? patch_token::number : patch_token::malformed;
    if (c == '-' && t.size() > 1 && (isDigit(t[1]) || t[1] == '.'))
        return isDecimal(t.substr(1)) ? patch_token::number : patch_token::malformed;
    if (isQuote(c))
        return patch_token::string;
    if (c == '_')
        return patch_token::name;
    if (c == '#')
        return patch_token::comment;
    return patch_token::word;
}

int patcher_lexer(patcher_data *pd, patcher_list *list, std::string_view token)
{
    auto *stack = &pd->patch.stack;
    switch (patch_lexer(token)) {
    case patch_token::number: {
        const std::string text(token);
        const auto value = static_cast<float>(std::atof(text.c_str()));
        if (patcher_add_float(pd, list, value) != PATCH_OK)
            return PATCH_NOTOK;
        // The value is both stored as a step and pushed, so that words called later in this parse
        // find their arguments as they will in the passes.
        patch_stack_push_float(stack, value);
        return PATCH_OK;
    }
    case patch_token::string:
    case patch_token::name: {
        // "_foo" and "'foo'" both give foo: the first drops one leading character, the second
        // takes 5 - 2 = 3 characters from position 1.
        const auto text = token[0] == '_' ? token.substr(1) : token.substr(1, token.size() - 2);
        const char *copy = patcher_add_string(pd, list, text);
        if (!copy)
            return PATCH_NOTOK;
        // Pushes the list's copy, not the token, which has no terminator and points into a text
        // buffer that may be reused for the next line.
        patch_stack_push_string(stack, copy);
        return PATCH_OK;
    }
    case patch_token::word:
        // The word runs at once, and no step is appended here. A word that is to take part in
        // later passes has to add its own step while it runs.
        if (patch_exec(&pd->patch, token) != PATCH_OK) {
            patcher_print(pd, "%.*s returned an error.\n", int(token.size()), token.data());
            stack->error++;
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    case patch_token::comment:
    case patch_token::empty:
    case patch_token::malformed:
        return PATCH_OK;
    }
    return PATCH_OK;
}

namespace {

/// One line or text of tokens into the list; stops at the first failure.
int parseTokens(patcher_data *pd, patcher_list *list, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool quoted = false;
        const auto token = patch_tokenizer(text, &pos, &quoted);
        if (quoted && patch_lexer(token) == patch_token::string) {
            // Without its closing quote the string has no last byte to drop.
            patcher_print(pd, "Unterminated string %.*s\n", int(token.size()), token.data());
            pd->patch.stack.error++;
            return PATCH_NOTOK;
        }
        if (patcher_lexer(pd, list, token) != PATCH_OK)
            return PATCH_NOTOK;
    }
    return PATCH_OK;
}

} // namespace

int plumbing_parse_string(patcher_data *pd, patcher_list *list, std::string_view text)
{
    pd->mode = PATCH_CREATE;
    // Saved and restored so that a word which parses a further text during its call leaves the
    // outer parse writing to its own list.
    auto *savedTmp = pd->tmp;
    pd->tmp = list;
    const int result = parseTokens(pd, list, text);
    pd->tmp = savedTmp;
    return result;
}

long patch_getline(char **line, std::size_t *capacity, std::FILE *in)
{
    std::size_t n = 0;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) {
        // Keeps room for this character and the terminator. With a capacity of 128, 127 characters
        // fit; the 128th makes the buffer grow to 256.
        if (n + 2 > *capacity || !*line) {
            const std::size_t grown = *capacity < 128 ? 128 : *capacity * 2;
            auto *bigger = static_cast<char *>(std::realloc(*line, grown));
            if (!bigger)
                return -1;
            *line = bigger;
            *capacity = grown;
        }
        (*line)[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // Returns -1 at the end of input when nothing was read. A last line without a newline is still
    // returned, and an empty line counts as 1 for its newline. The buffer stays with the caller,
    // who frees it.
    if (n == 0)
        return -1;
    (*line)[n] = '\0';
    return static_cast<long>(n);
}

int plumbing_parse(patcher_data *pd, patcher_list *list)
{
    if (!pd->fp)
        return PATCH_NOTOK;
    pd->mode = PATCH_CREATE;
    auto *savedTmp = pd->tmp;
    pd->tmp = list;
    char *line = nullptr;
    std::size_t capacity = 0;
    int result = PATCH_OK;
    long n = 0;
    while ((n = patch_getline(&line, &capacity, pd->fp)) >= 0) {
        std::string_view text(line, static_cast<std::size_t>(n));
        // Each line is tokenised on its own, so a quoted string cannot run over a line end in a
        // file, though it can in plumbing_parse_string.
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        if (parseTokens(pd, list, text) != PATCH_OK) {
            result = PATCH_NOTOK;
            break;
        }
    }
    std::free(line);
    pd->tmp = savedTmp;
    return result;
}

int patcher_parse_string(patcher_data *pd, std::string_view text) { return plumbing_parse_string(pd, pd->pipes, text); }

int patcher_parse(patcher_data *pd) { return plumbing_parse(pd, pd->pipes); }

int patcher_open_file(patcher_data *pd, const char *path)
{
    pd->fp = std::fopen(path, "r");
    if (!pd->fp) {
        patcher_print(pd, "There was a problem opening the file %s\n", path);
        return PATCH_NOTOK;
    }
    return PATCH_OK;
}

int patcher_close_file(patcher_data *pd)
{
    if (pd->fp)
        std::fclose(pd->fp);
    pd->fp = nullptr;
    return PATCH_OK;
}

void patch_write_number(std::FILE *out, float value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g", double(value));
    if (std::isinf(value)) {
        // Written out in full, a number the lexer reads: 10^39 is beyond every float.
        std::fprintf(out, "%s1000000000000000000000000000000000000000 ", value < 0 ? "-" : "");
        return;
    }
    if (std::strchr(text, 'e')) {
        // The lexer has no exponent form: the shortest plain decimal that reads back the same.
        for (int digits = 0; digits < 60; digits++) {
            // For 0.00001, %g gives "1e-05"; the loop tries "0", "0.0" and so on until "0.00001"
            // reads back equal at five digits. Large values match at zero digits, so 1e+06 becomes
            // "1000000". The longest text, about 60 characters, fits the buffer.
            std::snprintf(text, sizeof text, "%.*f", digits, double(value));
            if (static_cast<float>(std::atof(text)) == value)
                break;
        }
    }
    std::fprintf(out, "%s ", text);
}

int plumbing_write_code(patcher_data *pd, patcher_list *list, std::FILE *out)
{
    auto *step = list->root.next;
    // The trailing space after each item is the separator the tokenizer needs, so the output can
    // be parsed again. A string entered as _foo comes out as 'foo', which gives the same step.
    for (uint32_t n = 0; step && n < list->npipes; n++, step = step->next) {
        if (step->type == PATCH_NUMBER_STEP)
            patch_write_number(out, *static_cast<float *>(step->ud));
        else if (step->type == PATCH_STRING_STEP)
            std::fprintf(out, "'%s' ", static_cast<const char *>(step->ud));
        else
            std::fprintf(out, "%s ", pd->patch.flist[step->type - 2].name);
    }
    return PATCH_OK;
}

int patcher_write_code(patcher_data *pd, std::FILE *out) { return plumbing_write_code(pd, pd->pipes, out); }

// ---------------------------------------------------------------------------------------------
// Table map

int patcher_ftmap_init(patcher_data *pd)
{
    // Forgets entries without freeing them, so a map in use has to go through
    // patcher_ftmap_destroy first.
    for (auto &b : pd->ftmap->bucket) {
        b.nftbl = 0;
        b.root.next = nullptr;
        b.last = &b.root;
    }
    return PATCH_OK;
}

int patcher_add(patcher_data *pd, std::string_view name, patcher_ftbl **entry)
{
    auto &bucket = pd->ftmap->bucket[patch_hash(name)];
    auto *e = static_cast<patcher_ftbl *>(std::calloc(1, sizeof(patcher_ftbl)));
    char *copy = e ? copyText(name) : nullptr;
    if (!copy) {
        std::free(e);
        patcher_print(pd, "Memory error\n");
        return PATCH_NOTOK;
    }
    e->name = copy;
    // The ownership flag is copied at this moment, so a later patcher_ftmap_delete affects just
    // the entries added after it.
    e->to_delete = pd->delete_ft;
    // Entries start as type 2, user data, with a null ud from calloc; patcher_ftmap_add changes
    // the type to 1 for tables.
    e->type = 2;
    e->kind = patcher_ud_kind::value;
    bucket.last->next = e;
    bucket.last = e;
    bucket.nftbl++;
    *entry = e;
    return PATCH_OK;
}

int patcher_ftmap_add(patcher_data *pd, std::string_view name, sp_ftbl *ft)
{
    patcher_ftbl *e = nullptr;
    if (patcher_add(pd, name, &e) != PATCH_OK)
        return PATCH_NOTOK;
    e->type = 1;
    e->ud = ft;
    return PATCH_OK;
}

// With the delete flag set, the map later calls free on ud, so it must then come from malloc or
// calloc. For memory owned elsewhere, clear the flag with patcher_ftmap_delete before adding.
int patcher_ftmap_add_userdata(patcher_data *pd, std::string_view name, void *ud, patcher_ud_kind kind)
{
    patcher_ftbl *e = nullptr;
    if (patcher_add(pd, name, &e) != PATCH_OK)
        return PATCH_NOTOK;
    e->ud = ud;
    e->kind = kind;
    return PATCH_OK;
}

int patcher_ftmap_add_function(patcher_data *pd, std::string_view name, patch_word_fn fun, void *ud)
{
    auto *record = static_cast<patcher_extfn *>(std::calloc(1, sizeof(patcher_extfn)));
    if (!record)
        return PATCH_NOTOK;
    record->fun = fun;
    record->ud = ud;
    if (patcher_ftmap_add_userdata(pd, name, record, patcher_ud_kind::function) != PATCH_OK) {
        // No entry took the record, so it is released here. The caller's ud inside it is left
        // alone, here and when the map is destroyed.
        std::free(record);
        return PATCH_NOTOK;
    }
    return PATCH_OK;
}

// Stores the pointer, not the number, so the float must live as long as the entry. The delete flag
// applies to it as to other user data.
int patcher_set_var(patcher_data *pd, std::string_view name, float *value)
{
    return patcher_ftmap_add_userdata(pd, name, value, patcher_ud_kind::value);
}

int patcher_search(patcher_data *pd, std::string_view name, patcher_ftbl **entry)
{
    for (auto *e = pd->ftmap->bucket[patch_hash(name)].root.next; e; e = e->next) {
        if (name == e->name) {
            *entry = e;
            return PATCH_OK;
        }
    }
    patcher_print(pd, "Could not find an ftable match for %.*s.\n", int(name.size()), name.data());
    return PATCH_NOTOK;
}

int patcher_ftmap_search(patcher_data *pd, std::string_view name, sp_ftbl **ft)
{
    patcher_ftbl *e = nullptr;
    if (patcher_search(pd, name, &e) != PATCH_OK)
        return PATCH_NOTOK;
    if (e->type != 1) {
        patcher_print(pd, "Error: value '%.*s' is not of type ftable\n", int(name.size()), name.data());
        return PATCH_NOTOK;
    }
    *ft = static_cast<sp_ftbl *>(e->ud);
    return PATCH_OK;
}

int patcher_ftmap_search_userdata(patcher_data *pd, std::string_view name, void **ud, patcher_ud_kind kind)
{
    patcher_ftbl *e = nullptr;
    if (patcher_search(pd, name, &e) != PATCH_OK)
        return PATCH_NOTOK;
    if (e->type != 2) {
        patcher_print(pd, "Error: value '%.*s' is not of type userdata\n", int(name.size()), name.data());
        return PATCH_NOTOK;
    }
    // A null ud is refused too, so callers that get PATCH_OK can use the pointer without testing
    // it.
    if (e->kind != kind || !e->ud) {
        // A name of another kind used here would be read as the wrong record.
        patcher_print(pd, "Error: value '%.*s' is not a %s\n", int(name.size()), name.data(), kindName(kind));
        return PATCH_NOTOK;
    }
    *ud = e->ud;
    return PATCH_OK;
}

int patcher_ftmap_delete(patcher_data *pd, uint8_t flag)
{
    pd->delete_ft = flag;
    return PATCH_OK;
}

int patcher_ftmap_destroy(patcher_data *pd)
{
    for (auto &b : pd->ftmap->bucket) {
        auto *e = b.root.next;
        while (e) {
            auto *next = e->next;
            std::free(e->name);
            if (e->to_delete) {
                if (e->type == 1) {
                    auto *ft = static_cast<sp_ftbl *>(e->ud);
                    sp_ftbl_destroy(&ft);
                } else {
                    std::free(e->ud);
                }
            }
            std::free(e);
            e = next;
        }
        b.root.next = nullptr;
        b.last = &b.root;
        b.nftbl = 0;
    }
    return PATCH_OK;
}

// ---------------------------------------------------------------------------------------------
// Recompilation

int patcher_reinit(patcher_data *pd)
{
    // Picks the pair not in use: with current_pipe at 0 it becomes 1 and selects alt and ft2, and
    // the next successful round goes back to main and ft1. pd->pipes is left alone, so the current
    // list survives until patcher_swap decides.
    pd->current_pipe = pd->current_pipe ? 0 : 1;
    auto *list = pd->current_pipe ? &pd->alt : &pd->main;
    auto *map = pd->current_pipe ? &pd->ft2 : &pd->ft1;
    // Has to be saved before the next line overwrites ftmap, as patcher_swap needs it to free or
    // restore the old map.
    pd->ftold = pd->ftmap;
    pd->ftmap = pd->ftnew = map;
    plumbing_init(list);
    pd->tmp = list;
    if (pd->fp)
        std::rewind(pd->fp);
    patch_stack_init(&pd->patch.stack);
    patcher_ftmap_init(pd);
    return PATCH_OK;
}

int patcher_swap(patcher_data *pd, int parsed)
{
    if (parsed == PATCH_OK) {
        // The old words are torn down with their own map active, and patcher_ftmap_destroy frees
        // whichever map ftmap points at. Only then does the new pair take over and get its INIT
        // pass.
        pd->ftmap = pd->ftold;
        plumbing_compute(pd, pd->pipes, PATCH_DESTROY);
        plumbing_destroy(pd->pipes);
        patcher_ftmap_destroy(pd);
        patcher_close_collected(pd);
        pd->ftmap = pd->ftnew;
        pd->pipes = pd->tmp;
        if (pd->sp)
            pd->sp->position = 0;
        plumbing_compute(pd, pd->pipes, PATCH_INIT);
    } else {
        patcher_print(pd, "Did not recompile...\n");
        // ftmap still points at the new map here, so the half-built list and its names are
        // released while the old pair stays untouched.
        plumbing_compute(pd, pd->tmp, PATCH_DESTROY);
        plumbing_destroy(pd->tmp);
        patch_stack_init(&pd->patch.stack);
        patcher_ftmap_destroy(pd);
        patcher_close_collected(pd);
        pd->ftmap = pd->ftold;
        // Flipping back undoes patcher_reinit, so the next attempt picks the same spare pair and
        // not the one in use.
        pd->current_pipe = pd->current_pipe ? 0 : 1;
        pd->tmp = pd->pipes;
        if (pd->sp)
            pd->sp->position = 0;
    }
    // Both branches return PATCH_OK; a rejected parse shows in the log message and in the
    // unchanged pd->pipes.
    return PATCH_OK;
}

int patcher_recompile_string_v2(patcher_data *pd, std::string_view text, void *ud, patcher_callback callback)
{
    pd->fp = nullptr;
    patcher_reinit(pd);
    // Runs after the new map is active and before parsing, so names it adds land in that map and
    // can be found by words during the parse.
    if (callback)
        callback(pd, ud);
    const int parsed = plumbing_parse_string(pd, pd->tmp, text);
    return patcher_swap(pd, parsed);
}
