#pragma once

// Fingerprints a rendering: records a fixed number of output samples and reduces them to
// an MD5 digest, compared with a known 32-character lowercase hexadecimal text.

#include <cstdint>

struct evp_md_ctx_st;

struct sp_test {
    float *samples;
    uint32_t size;     // samples to record
    uint32_t position; // samples recorded so far
    evp_md_ctx_st *md5;
    unsigned char digest[16];
    char digest_buffer[33];
    char *digest_text; // points at digest_buffer
};

/// SP_OK; SP_NOT_OK (pointer null) when memory runs out.
int sp_test_create(sp_test **t, uint32_t size);
int sp_test_destroy(sp_test **t);
/// Records the sample while fewer than `size` were recorded; later samples are ignored.
int sp_test_add_sample(sp_test *t, float sample) noexcept;
/// Digests all `size` samples, writes the digest text and answers SP_OK when it equals
/// `expected` (case-sensitive). The digest starts afresh after every comparison, so a
/// second comparison gives the same text.
int sp_test_compare(sp_test *t, const char *expected);
