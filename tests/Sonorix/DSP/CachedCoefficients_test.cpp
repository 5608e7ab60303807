// Modules that keep coefficients between samples sound exactly as if they worked them out
// afresh every sample: two records side by side, the second one's cache made stale before
// each compute (a remembered parameter NaN, which equals nothing, and no rate), through
// parameter changes, rate changes and a non-finite value.

#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/DSP/PhysicalModels.hpp"

#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using sxtest::MonoModule;
using FoFilt = MonoModule<sp_fofilt, sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy>;
using StReson =
    MonoModule<sp_streson, sp_streson_create, sp_streson_init, sp_streson_compute, sp_streson_destroy>;
using LPF18 = MonoModule<sp_lpf18, sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy>;
using TBVCF = MonoModule<sp_tbvcf, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy>;
using Bar = MonoModule<sp_bar, sp_bar_create, sp_bar_init, sp_bar_compute, sp_bar_destroy>;
using Drip = MonoModule<sp_drip, sp_drip_create, sp_drip_init, sp_drip_compute, sp_drip_destroy>;
using Jitter = MonoModule<sp_jitter, sp_jitter_create, sp_jitter_init, sp_jitter_compute, sp_jitter_destroy>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Longer than the 5000 samples between the drip's impulses, so each row of its story holds at
// least one.
constexpr std::size_t kSamplesPerRow = 6000;

/// One step of the story both records go through before the next stretch of samples.
template <class Record> struct Change {
    // Goes into the failure message, to tell which change the outputs parted after.
    std::string what;
    // Takes the context as well as the record, because the sample rate lives in the context.
    std::function<void(Record &, sp_data *)> apply;
};

// The lambda copies the member pointer and the value, since it runs long after this function has
// returned.
template <class Record> Change<Record> set(const char *name, float Record::*field, float value)
{
    return {std::string(name) + " = " + std::to_string(value),
            [=](Record &r, sp_data *) { r.*field = value; }};
}

// Changes only the context's rate. Fields in which a record keeps a rate of its own, such as
// inv_sr, need their own rows. Record can't be deduced from the argument, so callers spell it out.
template <class Record> Change<Record> rate(int sampleRate)
{
    return {"rate " + std::to_string(sampleRate),
            [=](Record &, sp_data *sp) { sp->sample_rate = sampleRate; }};
}

// A pure function of the index, so a run can be repeated exactly and needs no generator state. The
// unsigned products wrap by definition.
float noiseAt(std::size_t i)
{
    uint32_t s = static_cast<uint32_t>(i) * 2654435761u + 12345u;
    s ^= s >> 13;
    s *= 1664525u;
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and taking off 0.5
    // gives values from −0.5 up to but not including 0.5.
    return static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
}

float silence(std::size_t)
{
    return 0.0f;
}

/// `tolerance` 0: bit for bit; else the largest difference as a fraction of the peak.
template <class Module, class Record, class... InitArgs>
void expectCacheUnheard(const char *name, std::vector<Change<Record>> rows, void (*makeStale)(Record &),
                        float (*input)(std::size_t), double tolerance, InitArgs... initArgs)
{
    // Both modules get the same init arguments and later the same changes, so stale coefficients
    // are the only difference between them.
    Module cached(44100, initArgs...), fresh(44100, initArgs...);
    // A first row that changes nothing compares the two at their defaults.
    rows.insert(rows.begin(), Change<Record>{"as made", [](Record &, sp_data *) {}});
    // Runs on across the rows, so the input continues through a parameter change instead of
    // starting again.
    std::size_t n = 0;
    for (const Change<Record> &row : rows) {
        row.apply(*cached.record(), cached.context());
        row.apply(*fresh.record(), fresh.context());
        std::size_t differing = 0;
        double worst = 0.0, top = 0.0;
        for (std::size_t i = 0; i < kSamplesPerRow; ++i, ++n) {
            const float x = input(n);
            const float a = cached(x);
            // Has to be repeated before each compute of the fresh record: one compute fills the
            // cache again, and the next would then reuse it. The cached record is left alone.
            makeStale(*fresh.record());
            const float b = fresh(x);
            // Bits are compared because some rows set NaN: two equal NaN patterns count as the
            // same here, whereas == would call them different. It also tells 0 from −0.
            if (std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b))
                ++differing;
            // Only pairs of finite samples enter the tolerance figures, so a NaN or an infinity
            // can't become the peak that the limit is scaled by.
            if (std::isfinite(a) && std::isfinite(b)) {
                worst = std::max(worst, std::fabs(double(a) - double(b)));
                top = std::max(top, std::fabs(double(b)));
            }
        }
        // With a tolerance of 1e-6 and a peak of 0.5, the largest difference allowed is 5e-7. The
        // 1e-30 keeps the limit above zero when the output is silent.
        if (tolerance == 0.0)
            EXPECT_EQ(differing, 0u) << name << " after " << row.what << ": " << differing
                                     << " samples differ";
        else
            EXPECT_LE(worst, tolerance * std::max(top, 1e-30)) << name << " after " << row.what;
    }
}

TEST(CachedCoefficients, OutputAsIfWorkedOutEverySample)
{
    // Each NaN row is followed by a finite value for the same field, which checks that the cache
    // is left again after it has remembered a NaN.
    expectCacheUnheard<FoFilt, sp_fofilt>(
        "fofilt",
        {set("decay", &sp_fofilt::decay, 0.2f), set("attack", &sp_fofilt::attack, 0.002f),
         set("freq", &sp_fofilt::freq, 2500.0f), rate<sp_fofilt>(96000), set("freq", &sp_fofilt::freq, kNaN),
         set("freq", &sp_fofilt::freq, 700.0f), set("decay", &sp_fofilt::decay, kNaN),
         set("decay", &sp_fofilt::decay, 0.05f)},
        [](sp_fofilt &r) { r.prev_freq = kNaN, r.prev_rate = -1; }, noiseAt, 0.0);

    // The last row changes the rate alone, so a cache keyed on the frequency only would be heard
    // here.
    expectCacheUnheard<StReson, sp_streson>(
        "streson",
        {set("freq", &sp_streson::freq, 300.0f), rate<sp_streson>(88200),
         set("freq", &sp_streson::freq, kNaN), set("freq", &sp_streson::freq, 1234.0f),
         rate<sp_streson>(22050)},
        [](sp_streson &r) { r.prev_freq = kNaN, r.prev_rate = -1; }, noiseAt, 0.0);

    // The context's rate changes one row before the record's inv_sr, so for 6000 samples the two
    // disagree and the cache has to follow each by itself.
    expectCacheUnheard<LPF18, sp_lpf18>(
        "lpf18",
        {set("res", &sp_lpf18::res, 0.2f), set("cutoff", &sp_lpf18::cutoff, 3000.0f),
         set("distortion", &sp_lpf18::distortion, 0.5f), rate<sp_lpf18>(96000),
         set("inv_sr", &sp_lpf18::inv_sr, 1.0f / 96000.0f), set("res", &sp_lpf18::res, kNaN),
         set("res", &sp_lpf18::res, 1.2f), set("cutoff", &sp_lpf18::cutoff, kNaN),
         set("cutoff", &sp_lpf18::cutoff, 400.0f)},
        [](sp_lpf18 &r) { r.prev_cutoff = kNaN, r.prev_rate = -1; }, noiseAt, 0.0);

    // The reverse order to lpf18: the record's sr and inv_sr change first and the context's rate
    // last.
    expectCacheUnheard<TBVCF, sp_tbvcf>(
        "tbvcf",
        {set("res", &sp_tbvcf::res, 0.3f), set("cutoff", &sp_tbvcf::cutoff, 1500.0f),
         set("distortion", &sp_tbvcf::distortion, 1.0f), set("sr", &sp_tbvcf::sr, 96000.0f),
         set("inv_sr", &sp_tbvcf::inv_sr, 1.0f / 96000.0f), rate<sp_tbvcf>(96000),
         set("cutoff", &sp_tbvcf::cutoff, kNaN), set("cutoff", &sp_tbvcf::cutoff, 800.0f)},
        [](sp_tbvcf &r) { r.prev_cutoff = kNaN, r.prev_rate = -1; }, noiseAt, 0.0);

    // The bar's pickup is carried by rotation between exact values: near, not bit for bit.
    expectCacheUnheard<Bar, sp_bar>(
        "bar",
        {set("scan_speed", &sp_bar::scan_speed, 3.0f), rate<sp_bar>(48000),
         set("scan_speed", &sp_bar::scan_speed, kNaN), set("scan_speed", &sp_bar::scan_speed, -1.5f)},
        [](sp_bar &r) { r.prev_scan_speed = kNaN, r.prev_rate = -1; }, silence, 1e-6, 3.0f, 0.001f);

    // One remembered rate stands for the whole cache, and −1 matches no rate used here. The input
    // is a single 1 every 5000 samples, with silence between.
    expectCacheUnheard<Drip, sp_drip>(
        "drip",
        {set("main_freq", &sp_drip::main_freq, 800.0f), rate<sp_drip>(96000),
         set("first_freq", &sp_drip::first_freq, kNaN), set("first_freq", &sp_drip::first_freq, 900.0f)},
        [](sp_drip &r) { r.rate = -1; }, [](std::size_t i) { return i % 5000 == 0 ? 1.0f : 0.0f; }, 0.0,
        1.0f);

    // Two rate changes follow each other, up and then far down, with no parameter change between
    // them to refresh the step by accident.
    expectCacheUnheard<Jitter, sp_jitter>(
        "jitter",
        {set("max_rate", &sp_jitter::max_rate, 40.0f), rate<sp_jitter>(96000), rate<sp_jitter>(8000),
         set("min_rate", &sp_jitter::min_rate, kNaN), set("min_rate", &sp_jitter::min_rate, 20.0f)},
        [](sp_jitter &r) { r.step_rate = -1; }, silence, 0.0);
}

} // namespace
