#pragma once

// The plain records by which sample data reaches the sampler engine.

#include <cstdint>

struct SXSampleDescriptor {
    int32_t noteNumber = 0;
    float noteFrequency = 0;
    int32_t minimumNoteNumber = 0;
    int32_t maximumNoteNumber = 0;
    /// A negative velocity bound means any velocity.
    int32_t minimumVelocity = -1;
    int32_t maximumVelocity = -1;
    bool isLooping = false;
    /// Loop points at most 1 are fractions of the end point; a loop end of 0 means the last frame.
    float loopStartPoint = 0;
    float loopEndPoint = 0;
    /// 0 or less: from the first frame / to the last frame.
    float startPoint = 0;
    float endPoint = 0;
};

struct SXSampleDataDescriptor {
    SXSampleDescriptor sampleDescriptor;
    float sampleRate = 0;
    /// True: frames of one value per channel; false: all of channel 0, then channel 1, ...
    bool isInterleaved = false;
    int32_t channelCount = 0;
    /// Frames per channel.
    int32_t sampleCount = 0;
    /// channelCount × sampleCount values, owned by the caller; the engine copies them.
    const float *data = nullptr;
};

struct SXSampleFileDescriptor {
    SXSampleDescriptor sampleDescriptor;
    /// Zero-terminated path of a compressed sample file, valid during the loading call.
    const char *path = nullptr;
    /// The most of the sample any voice will read, in seconds of the file's own frames: only
    /// that much is decoded (whole stretches, never past the file's end), and the sample ends
    /// there; a looping sample only when that stops short of its loop's end (given in frames).
    /// 0, negative or infinite: the whole file.
    double secondsRead = 0;
};
