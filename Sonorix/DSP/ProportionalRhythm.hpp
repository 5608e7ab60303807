#pragma once

// A rhythm written as text, played as triggers. "+" is a note, "-" a rest, "?" a note half of
// the time; "n( … )" divides the beat by n inside, "n[ … ]" multiplies durations by n, "{ … }"
// groups, and "|" separates alternatives, one chosen at random each time round (equally at the
// top level; inside braces each further bar splits the last alternative again). The text is
// parsed at init; compute only walks the parsed tree and allocates nothing.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

enum : uint8_t {
    SP_PROP_REST = 3,
    SP_PROP_NOTE = 4,
    SP_PROP_MAYBE = 5,
};

struct sp_prop_event {
    uint8_t type;         // SP_PROP_REST, SP_PROP_NOTE or SP_PROP_MAYBE
    uint32_t subdivision; // the beat is divided by this
    uint32_t multiplier;  // and multiplied by this
};

struct sp_prop_pattern; // the parsed text, owned by the record

struct sp_prop {
    sp_prop_pattern *pattern; // null until a successful init
    sp_prop_event event;      // the event being played
    uint32_t countdown;       // samples left of it
    float bpm;
    float cached_bpm;
};

int sp_prop_create(sp_prop **p);
int sp_prop_destroy(sp_prop **p);
/// Parses `text`. A character outside the rhythm alphabet, a text without any event and
/// more than 16 nested parentheses or brackets are refused: the message "There was an error
/// parsing the string." on standard error, SP_NOT_OK, and the record outputs 0.
int sp_prop_init(sp_data *sp, sp_prop *p, const char *text);
/// One sample: 1.0 at each sounding onset, 0.0 otherwise. The input is ignored.
int sp_prop_compute(sp_data *sp, sp_prop *p, float *in, float *out) noexcept;
/// Leaves the group being played; the next compute starts the next event at once.
int sp_prop_reset(sp_data *sp, sp_prop *p) noexcept;
