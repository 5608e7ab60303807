/*
 * Creates the DSP context on first use, updates it on later calls and leaves the pointer null
 * after destruction, so destroying twice does no harm.
 */
#include "Sonorix/Core/ModuleContext.hpp"

#include "Sonorix/DSP/Base.hpp"

#include <new>

void prepareModuleContext(sp_data *&sp, int32_t channels, double sampleRate)
{
    if (sp == nullptr) {
        sp_create(&sp);
        if (sp == nullptr) {
            throw std::bad_alloc();
        }
    }
    sp->sample_rate = int32_t(sampleRate);
    sp->channel_count = channels;
}

void destroyModuleContext(sp_data *&sp) noexcept
{
    if (sp != nullptr) {
        sp_destroy(&sp);
    }
    sp = nullptr;
}
