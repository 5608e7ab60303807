#pragma once

#include <vector>

/// Channel lists converted from one sample rate to another with a band-limited (sinc)
/// converter, keeping pitch and duration: N frames become round(N * toRate / fromRate).
/// Equal rates return the lists unchanged. Throws the file-creation error when the converter
/// refuses the rates.
std::vector<std::vector<float>> SXConvertSampleRate(const std::vector<std::vector<float>> &channels,
                                                    double fromRate, double toRate);
