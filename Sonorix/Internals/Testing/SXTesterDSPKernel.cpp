/*
 * Feeds input values into a test record until the target is reached and writes silence throughout.
 * setTarget() makes the record, process() fills it, digest() reads it and destroyRecord() frees
 * it.
 */
#include "Sonorix/Internals/Testing/SXTesterDSPKernel.hpp"

#include "Sonorix/Core/ModuleContext.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/TestHarness.hpp"

#include <new>

SXTesterDSPKernel::~SXTesterDSPKernel()
{
    destroyRecord();
    destroyModuleContext(sp);
}

void SXTesterDSPKernel::init(int32_t channelCount, double rate)
{
    SXDSPKernel::init(channelCount, rate);
    prepareModuleContext(sp, channelCount, rate);
    // The fixed seed restarts the context's random sequence at the same point on each init.
    sp_srand(sp, 12345);
}

void SXTesterDSPKernel::setTarget(uint32_t n)
{
    totalSamples = n;
    // The old record is freed first, since creation overwrites the pointer.
    destroyRecord();
    if (sp_test_create(&sp_test, n) != SP_OK) {
        throw std::bad_alloc();
    }
}

void SXTesterDSPKernel::destroyRecord() noexcept
{
    if (sp_test != nullptr) {
        sp_test_destroy(&sp_test);
    }
    sp_test = nullptr;
}

std::string SXTesterDSPKernel::digest()
{
    if (sp_test == nullptr) {
        return "";
    }
    // digest_text is read only after this call, whose result is ignored.
    sp_test_compare(sp_test, "");
    return sp_test->digest_text;
}

void SXTesterDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // Without a record (after a release of render resources) nothing is collected.
    const bool collecting = started.load(std::memory_order_relaxed) && sp_test != nullptr;
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        for (int32_t c = 0; c < channels; ++c) {
            // The limit counts values, not frames: from a count of 0, a target of 5 with two
            // channels takes frames 0 and 1 whole and only channel 0 of frame 2.
            if (collecting && samples < totalSamples) {
                sp_test_add_sample(sp_test,
                                   static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[frame]);
                ++samples;
            }
            static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[frame] = 0.0f;
        }
    }
}
