#pragma once

// A physical model of the voice: a glottal pulse shaped by tenseness, with aspiration noise,
// drives a 44-section waveguide tract with a 28-section nasal branch. The tract changes shape
// at the start of each 512-sample block; frequency and tenseness at each glottal period.

#include "Sonorix/DSP/Base.hpp"

#include <cstdint>

inline constexpr int SP_VOC_SECTIONS = 44;
inline constexpr int SP_VOC_NOSE = 28;
inline constexpr int SP_VOC_BLOCK = 512;
inline constexpr int SP_VOC_TRANSIENTS = 4;

struct sp_voc_glottis {
    float freq;
    float tenseness;
    float rd;
    float waveform_length;
    float time_in_waveform;
    float alpha, e0, epsilon, shift, delta, te, omega;
    float t;
};

struct sp_voc_transient {
    int32_t position;
    float time_alive, lifetime, strength, exponent;
    uint8_t is_free;
    int32_t id;
    sp_voc_transient *next;
};

struct sp_voc_transient_pool {
    sp_voc_transient pool[SP_VOC_TRANSIENTS];
    sp_voc_transient *root;
    int32_t size;
    int32_t next_free;
};

struct sp_voc_tract {
    int32_t n;
    float diameter[SP_VOC_SECTIONS], rest_diameter[SP_VOC_SECTIONS], target_diameter[SP_VOC_SECTIONS],
        new_diameter[SP_VOC_SECTIONS];
    float right[SP_VOC_SECTIONS], left[SP_VOC_SECTIONS];
    float reflection[SP_VOC_SECTIONS + 1], new_reflection[SP_VOC_SECTIONS + 1];
    float junction_out_left[SP_VOC_SECTIONS + 1], junction_out_right[SP_VOC_SECTIONS + 1];
    float area[SP_VOC_SECTIONS];
    int32_t nose_length, nose_start, tip_start;
    float nose_left[SP_VOC_NOSE], nose_right[SP_VOC_NOSE];
    float nose_junc_out_left[SP_VOC_NOSE + 1], nose_junc_out_right[SP_VOC_NOSE + 1],
        nose_reflection[SP_VOC_NOSE + 1];
    float nose_diameter[SP_VOC_NOSE], nose_area[SP_VOC_NOSE];
    float reflection_left, reflection_right, reflection_nose;
    float new_reflection_left, new_reflection_right, new_reflection_nose;
    float velum_target;
    float glottal_reflection, lip_reflection;
    int32_t last_obstruction;
    float movement_speed;
    float lip_output, nose_output;
    float block_time;
    sp_voc_transient_pool transients;
    float t;
};

struct sp_voc {
    sp_voc_glottis glottis;
    sp_voc_tract tract;
    float buffer[SP_VOC_BLOCK];
    int32_t counter;
};
int sp_voc_create(sp_voc **p);
int sp_voc_destroy(sp_voc **p);
int sp_voc_init(sp_data *sp, sp_voc *p);
int sp_voc_compute(sp_data *sp, sp_voc *p, float *out) noexcept;
/// Taken at the next period, held within 1 Hz … half the rate.
int sp_voc_set_frequency(sp_voc *p, float freq) noexcept;
/// Taken at the next period, held within 0 … 1 (the root of a negative value would poison it).
int sp_voc_set_tenseness(sp_voc *p, float tenseness) noexcept;
int sp_voc_set_velum(sp_voc *p, float velum) noexcept;
/// Writes a tongue curve into `diameters` between blade start and lip start. Writes nothing
/// when tip start equals blade start or the tongue is not a number; indices stay within the tract.
int sp_voc_set_diameters(sp_voc *p, int blade_start, int lip_start, int tip_start, float *diameters,
                         float tongue_index, float tongue_diameter) noexcept;
int sp_voc_set_tongue_shape(sp_voc *p, float tongue_index, float tongue_diameter) noexcept;
int sp_voc_get_counter(sp_voc *p) noexcept;

struct sp_vocwrapper {
    float freq;
    float tongue_position; // 0 … 1
    float tongue_diameter; // 0 … 1
    float tenseness;
    float nasality; // 0 … 1
    sp_voc *voc;
};
int sp_vocwrapper_create(sp_vocwrapper **p);
int sp_vocwrapper_destroy(sp_vocwrapper **p);
int sp_vocwrapper_init(sp_data *sp, sp_vocwrapper *p);
int sp_vocwrapper_compute(sp_data *sp, sp_vocwrapper *p, float *in, float *out) noexcept;
