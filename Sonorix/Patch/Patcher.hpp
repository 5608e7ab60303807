#pragma once

// The patch interpreter: a stack language whose program is a linked list of steps run once
// per pass. A host registers the words, initialises, parses, runs one init pass and then one
// compute pass per sample; compute passes allocate nothing and look nothing up by name.
// Program text is outside input: every failure prints a message and returns PATCH_NOTOK.

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/Patch/PatchPlugin.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

inline constexpr int PATCH_NUMBER_STEP = 0;
inline constexpr int PATCH_STRING_STEP = 1;
inline constexpr uint32_t PATCH_WORD_COUNT = 206;
inline constexpr int PATCH_MAX_NESTING = 16;
inline constexpr uint64_t PATCH_DEFAULT_MAX_TABLE_SIZE = 1u << 24;

/// Built-in word function: the stack and the word's user data (the interpreter).
using patch_fn = int (*)(patch_stack *stack, void *ud);

struct patch_entry {
    uint32_t val;
    char *key;
    patch_entry *next;
};

struct patch_bucket {
    uint32_t count;
    patch_entry root;
    patch_entry *last;
};

struct patch_word {
    const char *name;
    patch_fn fn; // null: the word is not built and is refused like an unknown name
    void *ud;
};

struct patch_data {
    patch_bucket dict[256];
    uint32_t nfunc;
    patch_word *flist;
    patch_stack stack;
};

struct patcher_pipe {
    uint32_t type; // 0 number, 1 string, n >= 2 word n - 2
    uint64_t size;
    void *ud;
    patcher_pipe *next;
};

struct patcher_list {
    uint32_t npipes;
    int32_t tick;
    patcher_pipe root;
    patcher_pipe *last;
};

/// What a user-data entry points to, so that a name of one kind is never used as another.
enum class patcher_ud_kind : uint8_t { value, function, string_list, record };

struct patcher_ftbl {
    void *ud;
    char *name;
    uint8_t to_delete;
    uint8_t type; // 1 function table, 2 user data
    patcher_ud_kind kind;
    patcher_ftbl *next;
};

struct patcher_ftbucket {
    uint32_t nftbl;
    patcher_ftbl root;
    patcher_ftbl *last;
};

struct patcher_ftmap {
    patcher_ftbucket bucket[256];
};

/// A named callable: from a word library ("fl", "fli") or from the host.
struct patcher_extfn {
    void *unused;
    patch_word_fn fun;
    patch_word_fn (*load)();
    int (*load_multi)(int, patch_word_fn *);
    char *filename;
    char *name;
    void *handle;
    void *ud;
};

struct patcher_data {
    int32_t nchan;
    int32_t mode;
    uint32_t seed;
    sp_data *sp;
    std::FILE *fp;
    patch_data patch;
    patcher_list *pipes;
    patcher_list *tmp;
    int32_t current_pipe;
    patcher_list main;
    patcher_list alt;
    patcher_ftmap ft1;
    patcher_ftmap ft2;
    patcher_ftmap *ftmap;
    patcher_ftmap *ftnew;
    patcher_ftmap *ftold;
    uint8_t delete_ft;
    float p[16];
    patcher_pipe *next;
    patcher_pipe *last;
    std::FILE *log;

    // Limits for outside programs, inherited by nested interpreters.
    uint64_t max_table_size;
    int32_t sandbox;   // nonzero: words that touch files, libraries or streams refuse
    int32_t nesting;   // programs parsed inside this one's parse
    std::FILE *input;  // what "in" reads; standard input by default
    std::vector<void *> *closing; // libraries "fc" closes once the destroy pass is over
};

using patcher_callback = void (*)(patcher_data *pd, void *ud);

// Stack and dictionary
int patch_stack_init(patch_stack *stack);
patch_stack_entry *patch_stack_get_last(patch_stack *stack);
uint32_t patch_hash(std::string_view name);
int patch_htable_init(patch_bucket *dict);
int patch_htable_add(patch_bucket *dict, std::string_view name, uint32_t index);
int patch_search(patch_bucket *dict, std::string_view name, uint32_t *index);
int patch_htable_destroy(patch_bucket *dict);
int patch_register_func(patch_data *pd, patch_word *words);
int patch_exec(patch_data *pd, std::string_view name);

// Interpreter
int patcher_register(patcher_data *pd);
int patcher_init(patcher_data *pd);
int patcher_compute(patcher_data *pd, int mode);
int plumbing_compute(patcher_data *pd, patcher_list *list, int mode);
int patcher_clean(patcher_data *pd);
int patcher_print(patcher_data *pd, const char *format, ...) __attribute__((format(printf, 2, 3)));
patcher_list *patcher_get_pipes(patcher_data *pd);
int plumbing_init(patcher_list *list);
int plumbing_destroy(patcher_list *list);
int patcher_add_float(patcher_data *pd, patcher_list *list, float value);
const char *patcher_add_string(patcher_data *pd, patcher_list *list, std::string_view text);
int patcher_add_ugen(patcher_data *pd, uint32_t type, void *ud);

// Text
/// The next token of `text` from `*pos` (a view into the text); advances `*pos`. `quoted`
/// tells whether the text ended inside a quoted string.
std::string_view patch_tokenizer(std::string_view text, std::size_t *pos, bool *quoted = nullptr);
enum class patch_token { number, string, name, word, comment, empty, malformed };
patch_token patch_lexer(std::string_view token);
int patcher_lexer(patcher_data *pd, patcher_list *list, std::string_view token);
int plumbing_parse_string(patcher_data *pd, patcher_list *list, std::string_view text);
int plumbing_parse(patcher_data *pd, patcher_list *list);
int patcher_parse_string(patcher_data *pd, std::string_view text);
int patcher_parse(patcher_data *pd);
int patcher_open_file(patcher_data *pd, const char *path);
int patcher_close_file(patcher_data *pd);
int plumbing_write_code(patcher_data *pd, patcher_list *list, std::FILE *out);
int patcher_write_code(patcher_data *pd, std::FILE *out);
/// Reads one line into a buffer that grows geometrically; bytes read, -1 at the end.
long patch_getline(char **line, std::size_t *capacity, std::FILE *in);

// Table map
int patcher_ftmap_init(patcher_data *pd);
int patcher_add(patcher_data *pd, std::string_view name, patcher_ftbl **entry);
int patcher_ftmap_add(patcher_data *pd, std::string_view name, sp_ftbl *ft);
int patcher_ftmap_add_userdata(patcher_data *pd, std::string_view name, void *ud,
                               patcher_ud_kind kind = patcher_ud_kind::value);
int patcher_ftmap_add_function(patcher_data *pd, std::string_view name, patch_word_fn fun, void *ud);
int patcher_set_var(patcher_data *pd, std::string_view name, float *value);
int patcher_search(patcher_data *pd, std::string_view name, patcher_ftbl **entry);
int patcher_ftmap_search(patcher_data *pd, std::string_view name, sp_ftbl **ft);
int patcher_ftmap_search_userdata(patcher_data *pd, std::string_view name, void **ud,
                                  patcher_ud_kind kind = patcher_ud_kind::value);
int patcher_ftmap_delete(patcher_data *pd, uint8_t flag);
int patcher_ftmap_destroy(patcher_data *pd);

// Recompilation
int patcher_reinit(patcher_data *pd);
int patcher_swap(patcher_data *pd, int parsed);
int patcher_recompile_string_v2(patcher_data *pd, std::string_view text, void *ud, patcher_callback callback);
