/*
 * Creates and destroys the shared context and the zero-filled buffers, steps the random generator
 * kept in the context and converts note numbers to frequencies.
 */
#include "Sonorix/DSP/Base.hpp"

#include <cmath>
#include <cstring>

int sp_create(sp_data **spp)
{
    auto *sp = static_cast<sp_data *>(std::calloc(1, sizeof(sp_data)));
    float *out = static_cast<float *>(std::calloc(1, sizeof(float)));
    // Either allocation can fail alone; free accepts null, so both pointers are released without
    // asking which one failed.
    if (!sp || !out) {
        std::free(sp);
        std::free(out);
        *spp = nullptr;
        return 0;
    }
    sp->out = out;
    sp->sample_rate = 44100;
    sp->channel_count = 1;
    sp->length = 5 * 44100;
    sp->position = 0;
    std::strcpy(sp->file_name, "test.wav");
    sp->random_state = 0;
    *spp = sp;
    return 0;
}

int sp_destroy(sp_data **spp)
{
    if (*spp) {
        std::free((*spp)->out);
        std::free(*spp);
        *spp = nullptr;
    }
    return 0;
}

int sp_auxdata_alloc(sp_auxdata *aux, uint64_t size)
{
    // calloc of 0 bytes may answer null; one byte keeps "allocated" distinct from "failed".
    void *data = std::calloc(size ? size : 1, 1);
    if (!data) {
        aux->size = 0;
        aux->data = nullptr;
        return SP_NOT_OK;
    }
    aux->size = size;
    aux->data = data;
    return SP_OK;
}

int sp_auxdata_free(sp_auxdata *aux)
{
    std::free(aux->data);
    return SP_OK;
}

uint32_t sp_rand(sp_data *sp) noexcept
{
    uint32_t t = sp->random_state * 1103515245u + 12345u;
    // The product wraps modulo 2^32 and the mask keeps its low 31 bits, so state 0 yields 12345.
    t &= 0x7fffffffu;
    sp->random_state = t;
    return t;
}

void sp_srand(sp_data *sp, uint32_t seed) noexcept
{
    sp->random_state = seed;
}

float sp_midi2cps(float note) noexcept
{
    // Twelve notes double the result: 81 gives 440 × 2^1 = 880.
    return static_cast<float>(440.0 * std::pow(2.0, (static_cast<double>(note) - 69.0) / 12.0));
}
