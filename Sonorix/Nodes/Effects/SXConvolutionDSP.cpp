/*
 * Convolves each channel with a stored impulse response. setUpTable keeps the response,
 * initConvolutionEngine builds two convolvers from it, and processFrame runs them one sample at a
 * time. Deallocation drops the convolvers but keeps the table, so a later init can rebuild them.
 * Two pointers track the newest response and the one the convolvers read; they may name the same
 * table.
 */
#include "Sonorix/Nodes/Effects/SXConvolutionDSP.hpp"

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"

#include <algorithm>
#include <new>

SXConvolutionDSP::~SXConvolutionDSP()
{
    releaseEngine();
    // After a build both pointers name one table, which must be freed only once.
    if (engineTable_ != table_ && engineTable_ != nullptr) {
        sp_ftbl_destroy(&engineTable_);
    }
    if (table_ != nullptr) {
        sp_ftbl_destroy(&table_);
    }
}

bool SXConvolutionDSP::isUsablePartition(int32_t length) noexcept
{
    // A power of two shares no bit with the number below it: 2048 & 2047 is 0, but 6 & 5 is 4.
    return length >= 4 && length <= (1 << 29) && (length & (length - 1)) == 0;
}

void SXConvolutionDSP::setUpTable(float *samples, uint32_t count)
{
    // The convolvers keep reading the table they were made with until they are made again.
    if (table_ != nullptr && table_ != engineTable_) {
        sp_ftbl_destroy(&table_);
    }
    // If the convolvers still read the old table, engineTable_ goes on owning it, and the next
    // build or the destructor frees it.
    table_ = nullptr;
    tableSize_ = count;
    if (count == 0 || samples == nullptr) {
        return;
    }
    if (sp_ftbl_create(sp, &table_, count) != SP_OK || table_ == nullptr) {
        throw std::bad_alloc();
    }
    std::copy(samples, samples + count, table_->table);
}

void SXConvolutionDSP::initConvolutionEngine()
{
    engineWanted_ = true;
    buildEngine();
}

void SXConvolutionDSP::buildEngine()
{
    // The convolvers go first, since they read the table that may be freed next.
    releaseEngine();
    if (engineTable_ != table_ && engineTable_ != nullptr) {
        sp_ftbl_destroy(&engineTable_);
    }
    engineTable_ = table_;
    if (table_ == nullptr || table_->size == 0 || !isUsablePartition(partitionLength_)) {
        return;
    }
    for (sp_conv **convolver : {&left_, &right_}) {
        if (sp_conv_create(convolver) != SP_OK || *convolver == nullptr) {
            releaseEngine();
            throw std::bad_alloc();
        }
        if (sp_conv_init(sp, *convolver, table_, float(partitionLength_)) != SP_OK) {
            // Both are released even when only the second fails: processFrame tests left_ alone
            // and would otherwise hand a null right_ to the convolver.
            releaseEngine();
            return;
        }
    }
}

void SXConvolutionDSP::releaseEngine() noexcept
{
    for (sp_conv **convolver : {&left_, &right_}) {
        if (*convolver != nullptr) {
            sp_conv_destroy(convolver);
            *convolver = nullptr;
        }
    }
}

void SXConvolutionDSP::init(int32_t channelCount, double rate)
{
    SXEffectDSP::init(channelCount, rate);
    // A re-allocated unit convolves again, with fresh state, from what it kept.
    if (engineWanted_) {
        buildEngine();
    }
}

void SXConvolutionDSP::deinit()
{
    releaseEngine();
}

void SXConvolutionDSP::processFrame(uint32_t frame) noexcept
{
    for (uint32_t c = 0; c < cycleChannels; ++c) {
        float *in = input(c, frame);
        float *out = output(c, frame);
        if (left_ == nullptr) {
            *out = *in;
            continue;
        }
        sp_conv_compute(sp, c == 0 ? left_ : right_, in, out);
        *out = float(double(*out) * 0.05);
    }
}

std::unique_ptr<SXDSPBase> createConvolutionDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXConvolutionDSP>(channelCount, sampleRate);
}
