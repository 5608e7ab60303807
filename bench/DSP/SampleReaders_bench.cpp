/*
 * Times modules that read stored sound: from a table cut into slices, from WAV files on disk, and
 * from an impulse response. Inputs are generated before the timed loop, and files live in
 * TemporaryFile objects that delete them when the benchmark ends. The first three benchmarks use
 * runMono, with lambdas that replace the noise input by a trigger or a moving read position. The
 * last two read one long GSM file from start to end, through the module and through libsndfile, so
 * that their figures can be compared.
 */
#include "Sonorix/DSP/SampleReaders.hpp"

#include "PerSampleBench.hpp"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// A file removed with the object.
struct TemporaryFile {
    std::filesystem::path path;
    // Only chooses the name; the user of the object creates the file. The process id keeps two
    // benchmark processes running at once from sharing a file.
    explicit TemporaryFile(const std::string &name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
    }
    ~TemporaryFile() { std::filesystem::remove(path); }
};

// Makes a sawtooth that restarts every 1000 points: index 0 gives -0.5, 500 gives 0 and 999 gives
// 0.499. The caller owns the table and must destroy it.
sp_ftbl *ramp(sp_data *sp, uint64_t size)
{
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, size);
    for (uint64_t i = 0; i < size; ++i)
        ft->table[i] = float(i % 1000) / 1000.0f - 0.5f;
    return ft;
}

void BM_sp_nsmp(benchmark::State &state)
{
    sxbench::Context context;
    TemporaryFile ini("sonorix-bench-slices.ini");
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before sp_nsmp_init opens it.
    std::ofstream(ini.path) << "[a]\npos = 0\nsize = 0.5\nspeed = 1.5\n[b]\npos = 0.5\nsize = 0.25\n";
    sp_ftbl *ft = ramp(context.get(), sxbench::kSampleRate);
    sp_nsmp *p = nullptr;
    sp_nsmp_create(&p);
    sp_nsmp_init(context.get(), p, ft, sxbench::kSampleRate, ini.path.c_str());
    // A trigger every block keeps a slice playing.
    sxbench::runMono(state, context.get(), p, [n = 0](sp_data *sp, sp_nsmp *s, float *, float *out) mutable {
        // The counter lives in the lambda and carries on across blocks, firing at samples 0, 480,
        // 960 and so on.
        float trigger = (n++ % int(sxbench::kBlockFrames)) == 0 ? 1.0f : 0.0f;
        sp_nsmp_compute(sp, s, &trigger, out);
    });
    sp_nsmp_destroy(&p);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_nsmp);

void BM_sp_wavin(benchmark::State &state)
{
    sxbench::Context context;
    TemporaryFile wav("sonorix-bench-stream.wav");
    SF_INFO info{};
    info.samplerate = sxbench::kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(wav.path.c_str(), SFM_WRITE, &info);
    // Interleaved stereo: two values per frame, 96,000 in all for one second.
    std::vector<float> x(2 * sxbench::kSampleRate);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * float(std::sin(0.01 * double(i)));
    // The count is in frames, so it is half the vector's length.
    sf_writef_float(f, x.data(), sxbench::kSampleRate);
    // Closing completes the file's header, so it must come before the reader opens the file.
    sf_close(f);
    sp_wavin *p = nullptr;
    sp_wavin_create(&p);
    sp_wavin_init(context.get(), p, wav.path.c_str());
    // Streams the file through at 1.1 samples a sample, wrapping at its end.
    const double total = double(p->total_samples);
    sxbench::runMono(state, context.get(), p,
                     [position = 0.0, total](sp_data *sp, sp_wavin *r, float *, float *out) mutable {
                         sp_wavin_get_sample(sp, r, out, float(position));
                         position += 1.1;
                         // Wraps two samples short of the end, so the position asked for stays
                         // below total - 2.
                         if (position >= total - 2.0)
                             position = 0.0;
                     });
    sp_wavin_destroy(&p);
}
BENCHMARK(BM_sp_wavin);

void BM_sp_conv(benchmark::State &state)
{
    sxbench::Context context;
    // One second of decaying noise as the impulse response.
    sp_ftbl *ir = nullptr;
    sp_ftbl_create(context.get(), &ir, sxbench::kSampleRate);
    uint32_t seed = 9;
    for (uint64_t i = 0; i < ir->size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The noise falls by a factor of e every 10,000 samples: to about 0.37 at index 10,000 and
        // below 0.01 at the end.
        ir->table[i] = (float(seed >> 8) / 16777216.0f - 0.5f) * std::exp(-float(i) / 10000.0f);
    }
    sp_conv *p = nullptr;
    sp_conv_create(&p);
    sp_conv_init(context.get(), p, ir, 1024.0f);
    sxbench::runMono(state, context.get(), p, sp_conv_compute);
    sp_conv_destroy(&p);
    sp_ftbl_destroy(&ir);
}
BENCHMARK(BM_sp_conv);

} // namespace

/// Ten minutes of a sine at 8 kHz as a GSM 6.10 WAV, an encoding the file library cannot seek in.
struct TenMinutesOfGsm : TemporaryFile {
    // 4,800,000 frames. Both GSM benchmarks divide by this number, so it must match what the
    // constructor writes.
    static constexpr sf_count_t kFrames = 10 * 60 * 8000;
    TenMinutesOfGsm() : TemporaryFile("sonorix-bench-gsm.wav")
    {
        SF_INFO info{0, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_GSM610, 0, 0};
        SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
        // One second of 440 Hz holds a whole number of cycles, so writing the same block 600 times
        // leaves no jump at the joins.
        std::vector<float> x(8000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * double(i) / 8000));
        for (sf_count_t done = 0; done < kFrames; done += sf_count_t(x.size()))
            sf_writef_float(f, x.data(), sf_count_t(x.size()));
        sf_close(f);
    }
};

// The streaming reader reads the file in order, sample by sample, against the library's own
// decoding of it below: it should cost no more than twice as much.
void BM_sp_wavin_GsmInOrder(benchmark::State &state)
{
    sxbench::Context context;
    const TenMinutesOfGsm gsm;
    float sum = 0;
    // Opening and closing the reader are inside the timed loop, as they are in the library
    // benchmark below, so both figures include them.
    for (auto _ : state) {
        sp_wavin *p = nullptr;
        sp_wavin_create(&p);
        sp_wavin_init(context.get(), p, gsm.path.c_str());
        for (uint64_t k = 0; k < p->total_samples; ++k) {
            float out = 0;
            sp_wavin_get_sample(context.get(), p, &out, float(k));
            sum += out;
        }
        sp_wavin_destroy(&p);
    }
    benchmark::DoNotOptimize(sum);
    // Worked out here because reportPerSample assumes 480 frames an iteration. One pass of
    // 4,800,000 frames in 48 ms gives 0.0048 / 0.048 = 0.1, inverted to 10 ns.
    state.counters["ns_per_sample"] = benchmark::Counter(double(TenMinutesOfGsm::kFrames) * double(state.iterations()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_sp_wavin_GsmInOrder)->Unit(benchmark::kMillisecond);

void BM_libraryGsmInOrder(benchmark::State &state)
{
    const TenMinutesOfGsm gsm;
    std::vector<float> block(1024);
    float sum = 0;
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE *f = sf_open(gsm.path.c_str(), SFM_READ, &info);
        // A count of 0 ends the file, so got - 1 is a valid index inside the loop. The last block
        // is short: 4687 full blocks leave 512 frames. Adding one value per block keeps the
        // summing out of the measured cost.
        while (const sf_count_t got = sf_readf_float(f, block.data(), sf_count_t(block.size())))
            sum += block[std::size_t(got - 1)];
        sf_close(f);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_sample"] = benchmark::Counter(double(TenMinutesOfGsm::kFrames) * double(state.iterations()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_libraryGsmInOrder)->Unit(benchmark::kMillisecond);
