#pragma once

// MD5 of floats' bytes as 32 lowercase hexadecimal digits, computed independently of the tester.

#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sxtest {

inline std::string md5Of(const std::vector<float> &values)
{
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(values.data(), values.size() * sizeof(float), digest, &length, EVP_md5(), nullptr);
    std::string text;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

} // namespace sxtest
