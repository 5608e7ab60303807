/*
 * Records samples into a buffer of fixed length, then hashes the raw bytes of that whole buffer
 * with OpenSSL's MD5 and matches the hexadecimal text against an expected one. Samples are added
 * between create and compare, and the digest context lives as long as the record.
 */
#include "Sonorix/DSP/TestHarness.hpp"

#include "Sonorix/DSP/Base.hpp"

#include <openssl/evp.h>

#include <cstdlib>

int sp_test_create(sp_test **tp, uint32_t size)
{
    *tp = nullptr;
    auto *t = static_cast<sp_test *>(std::calloc(1, sizeof(sp_test)));
    // Cleared, so that a comparison made too early digests zeros, not stale memory.
    auto *samples = static_cast<float *>(std::calloc(size ? size : 1, sizeof(float)));
    EVP_MD_CTX *md5 = EVP_MD_CTX_new();
    // One test covers all four steps; both free calls accept null, so whatever was obtained is
    // released.
    if (!t || !samples || !md5 || EVP_DigestInit_ex(md5, EVP_md5(), nullptr) != 1) {
        std::free(t);
        std::free(samples);
        EVP_MD_CTX_free(md5);
        return SP_NOT_OK;
    }
    t->samples = samples;
    t->size = size;
    t->position = 0;
    t->md5 = md5;
    t->digest_buffer[32] = '\0';
    t->digest_text = t->digest_buffer;
    *tp = t;
    return SP_OK;
}

int sp_test_destroy(sp_test **tp)
{
    if (*tp) {
        EVP_MD_CTX_free((*tp)->md5);
        std::free((*tp)->samples);
        std::free(*tp);
        *tp = nullptr;
    }
    return SP_OK;
}

int sp_test_add_sample(sp_test *t, float sample) noexcept
{
    if (t->position < t->size)
        t->samples[t->position++] = sample;
    return SP_OK;
}

int sp_test_compare(sp_test *t, const char *expected)
{
    static constexpr char hex[] = "0123456789abcdef";
    unsigned int length = 0;
    // Slots never filled count as zeros, so a short recording still has a definite digest. The
    // bytes are hashed as they lie in memory, which ties the text to the float format and byte
    // order.
    EVP_DigestUpdate(t->md5, t->samples, static_cast<size_t>(t->size) * sizeof(float));
    EVP_DigestFinal_ex(t->md5, t->digest, &length);
    EVP_DigestInit_ex(t->md5, EVP_md5(), nullptr);
    for (int i = 0; i < 16; ++i) {
        // High nibble first: a byte of 0x3f becomes "3f".
        t->digest_buffer[2 * i] = hex[t->digest[i] >> 4];
        t->digest_buffer[2 * i + 1] = hex[t->digest[i] & 0xf];
    }
    if (!expected)
        return SP_NOT_OK;
    // Stops at the first difference, so a short expected text is never read past its end.
    for (int i = 0; i < 32; ++i)
        if (expected[i] != t->digest_buffer[i])
            return SP_NOT_OK;
    return SP_OK;
}
