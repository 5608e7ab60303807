#include "Sonorix/DSP/ProportionalRhythm.hpp"

#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kStackDepth = 16;
constexpr float kUnitScale = 4.656612873077393e-10f; // 2^−31

struct List;
struct SliceSet {
    std::vector<List *> alternatives;
};

enum class Kind : uint8_t { Slices = 0, Group = 1, Event = 2 };

struct Entry {
    Kind kind;
    sp_prop_event event; // Kind::Event
    List *list;          // Kind::Group
    SliceSet *slices;    // Kind::Slices
};

struct List {
    std::vector<Entry> entries;
    uint32_t position = 0; // the next entry to play
    List *parent = nullptr;
    uint32_t level = 0;

    bool finished() const noexcept { return position >= entries.size(); }
};

/// A bounded stack of factors; popping an empty one gives 1.
struct FactorStack {
    std::array<uint32_t, kStackDepth> factors{};
    int top = -1;

    bool push(uint32_t f) noexcept
    {
        if (top + 1 >= static_cast<int>(kStackDepth))
            return false;
        factors[static_cast<std::size_t>(++top)] = f;
        return true;
    }
    uint32_t pop() noexcept { return top < 0 ? 1u : factors[static_cast<std::size_t>(top--)]; }
};

} // namespace

struct sp_prop_pattern {
    uint32_t subdivision = 1;
    uint32_t last_subdivision = 0;
    uint32_t pending = 0;
    uint32_t multiplier = 1;
    uint32_t last_multiplier = 0;
    float beat = 1.0f; // seconds
    List *root = nullptr;
    List *current = nullptr;
    FactorStack subdivisions;
    FactorStack multipliers;
    uint32_t events = 0;
    // Everything the tree points to, freed together.
    std::vector<std::unique_ptr<List>> lists;
    std::vector<std::unique_ptr<SliceSet>> sliceSets;

    List *newList(List *parent, uint32_t level)
    {
        lists.push_back(std::make_unique<List>());
        List *l = lists.back().get();
        l->parent = parent ? parent : l;
        l->level = level;
        return l;
    }
};

namespace {

/// Applies a factor: "(" or "[" without a number (or with 0) takes 1.
bool openFactor(uint32_t &pending, uint32_t &product, uint32_t &last, FactorStack &stack) noexcept
{
    const uint32_t factor = pending == 0 ? 1u : pending;
    if (!stack.push(factor))
        return false;
    product *= factor;
    last = factor;
    pending = 0;
    return true;
}

void closeFactor(uint32_t &product, FactorStack &stack) noexcept
{
    product /= stack.pop(); // never 0: 0 is stored as 1
}

/// The bar: starts another alternative of the current group.
void bar(sp_prop_pattern &pat)
{
    List *c = pat.current;
    List *p = c->parent;
    if (!p->entries.empty() && p->entries.back().kind == Kind::Slices) {
        List *next = pat.newList(p->parent, c->level);
        p->entries.back().slices->alternatives.push_back(next);
        pat.current = next;
        return;
    }
    List *a = pat.newList(p, c->level);
    List *b = pat.newList(p, c->level);
    a->entries = std::move(c->entries);
    // What moved now lives in `a`: every list inside it that returned to `c` (a group, or the
    // alternatives of a group split before) returns to `a` instead, since `c` from now on
    // holds only the choice. Without this the rest of `a` is skipped, or the walk cycles
    // through empty alternatives for ever.
    std::vector<List *> pending;
    const auto visit = [&](const List *l) {
        for (const Entry &e : l->entries) {
            if (e.kind == Kind::Group)
                pending.push_back(e.list);
            else if (e.kind == Kind::Slices)
                pending.insert(pending.end(), e.slices->alternatives.begin(), e.slices->alternatives.end());
        }
    };
    visit(a);
    while (!pending.empty()) {
        List *l = pending.back();
        pending.pop_back();
        if (l->parent == c)
            l->parent = a;
        visit(l);
    }
    pat.sliceSets.push_back(std::make_unique<SliceSet>());
    SliceSet *set = pat.sliceSets.back().get();
    set->alternatives = {a, b};
    c->entries.clear();
    c->entries.push_back(Entry{Kind::Slices, {}, nullptr, set});
    c->position = 0;
    c->parent = c;
    pat.current = b;
}

bool parse(sp_prop_pattern &pat, const char *text)
{
    for (const char *s = text; *s != '\0'; ++s) {
        const char ch = *s;
        switch (ch) {
        case ' ':
        case '\t':
        case '\n':
            break;
        case '(':
            if (!openFactor(pat.pending, pat.subdivision, pat.last_subdivision, pat.subdivisions))
                return false;
            break;
        case ')':
            closeFactor(pat.subdivision, pat.subdivisions);
            break;
        case '[':
            if (!openFactor(pat.pending, pat.multiplier, pat.last_multiplier, pat.multipliers))
                return false;
            break;
        case ']':
            closeFactor(pat.multiplier, pat.multipliers);
            break;
        case '+':
        case '-':
        case '?': {
            const uint8_t type = ch == '+' ? SP_PROP_NOTE : ch == '-' ? SP_PROP_REST : SP_PROP_MAYBE;
            pat.current->entries.push_back(
                Entry{Kind::Event, sp_prop_event{type, pat.subdivision, pat.multiplier}, nullptr, nullptr});
            pat.events += 1;
            break;
        }
        case '{': {
            List *group = pat.newList(pat.current, pat.current->level + 1);
            pat.current->entries.push_back(Entry{Kind::Group, {}, group, nullptr});
            pat.current = group;
            break;
        }
        case '}':
            pat.current = pat.current->parent;
            break;
        case '|':
            bar(pat);
            break;
        default:
            if (ch >= '0' && ch <= '9') {
                const uint32_t digit = static_cast<uint32_t>(ch - '0');
                pat.pending = (digit == 0 && pat.pending == 0) ? 1u : pat.pending * 10u + digit;
                break;
            }
            return false;
        }
    }
    // Without an event the traversal would search for one for ever.
    return pat.events > 0;
}

inline void rewind(List *l) noexcept
{
    l->position = 0;
}

// Entries one compute may visit. Bars nested in braces halve an alternative's chance each, so
// a short text can hide its events behind millions of draws; the walk then goes on over the
// following samples (which stay silent) instead of stalling the render thread.
constexpr int kStepsPerSample = 1024;

/// The next event, walking up out of finished lists and down into groups and choices; null
/// when the walk needs more samples.
const sp_prop_event *nextEvent(sp_data *sp, sp_prop_pattern &pat) noexcept
{
    List *l = pat.current;
    for (int steps = 0; steps < kStepsPerSample; ++steps) {
        while (l->finished()) {
            rewind(l);
            l = l->parent;
        }
        pat.current = l;
        const Entry &e = l->entries[l->position++];
        switch (e.kind) {
        case Kind::Event:
            return &e.event;
        case Kind::Group:
            l = e.list;
            break;
        case Kind::Slices: {
            const auto count = static_cast<uint32_t>(e.slices->alternatives.size());
            const float x =
                std::floor(static_cast<float>(sp_rand(sp)) * kUnitScale * static_cast<float>(count));
            // Draws from 2^31 − 128 up round the product to `count`: the last alternative.
            const uint32_t index = std::min(sp::detail::saturatingCast<uint32_t>(x), count - 1);
            l = e.slices->alternatives[index];
            break;
        }
        }
        rewind(l);
        pat.current = l;
    }
    return nullptr;
}

} // namespace

int sp_prop_create(sp_prop **p)
{
    return sp::detail::createRecord(p);
}

int sp_prop_destroy(sp_prop **p)
{
    if (*p)
        delete (*p)->pattern;
    return sp::detail::destroyRecord(p);
}

int sp_prop_init(sp_data *, sp_prop *p, const char *text)
{
    delete p->pattern;
    p->pattern = nullptr;
    p->event = sp_prop_event{SP_PROP_REST, 1, 1};
    p->countdown = 0;
    p->bpm = p->cached_bpm = 60.0f;

    auto *pat = new (std::nothrow) sp_prop_pattern;
    if (pat == nullptr)
        return SP_NOT_OK;
    bool parsed = false;
    try {
        pat->root = pat->newList(nullptr, 0);
        pat->current = pat->root;
        parsed = text != nullptr && parse(*pat, text);
    } catch (const std::bad_alloc &) {
        parsed = false;
    }
    if (!parsed) {
        std::fputs("There was an error parsing the string.\n", stderr);
        delete pat;
        return SP_NOT_OK;
    }
    rewind(pat->root);
    pat->current = pat->root;
    p->pattern = pat;
    return SP_OK;
}

int sp_prop_compute(sp_data *sp, sp_prop *p, float *, float *out) noexcept
{
    *out = 0.0f;
    sp_prop_pattern *pat = p->pattern;
    if (pat == nullptr)
        return SP_NOT_OK;
    if (p->countdown > 0) {
        p->countdown -= 1;
        return SP_OK;
    }
    if (p->bpm != p->cached_bpm) {
        pat->beat = 60.0f / p->bpm;
        p->cached_bpm = p->bpm;
    }
    const sp_prop_event *next = nextEvent(sp, *pat);
    if (next == nullptr)
        return SP_OK; // still searching: silent, and on at the next sample
    p->event = *next;
    const float samples = pat->beat / static_cast<float>(p->event.subdivision) *
                          static_cast<float>(p->event.multiplier) * static_cast<float>(sp->sample_rate);
    p->countdown = sp::detail::saturatingCast<uint32_t>(samples);
    if (p->event.type == SP_PROP_NOTE)
        *out = 1.0f;
    else if (p->event.type == SP_PROP_MAYBE)
        *out = static_cast<float>(sp_rand(sp)) * kUnitScale > 0.5f ? 1.0f : 0.0f;
    return SP_OK;
}

int sp_prop_reset(sp_data *, sp_prop *p) noexcept
{
    sp_prop_pattern *pat = p->pattern;
    if (pat == nullptr)
        return SP_NOT_OK;
    List *l = pat->current;
    rewind(l);
    l = l->parent;
    while (l->finished()) {
        rewind(l);
        l = l->parent;
    }
    pat->current = l;
    p->countdown = 0;
    return SP_OK;
}
