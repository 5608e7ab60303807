// The DSP library's file readers: the streaming WAV reader and the slice player's ini index.

#include "FuzzSupport.hpp"

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"

namespace {

// Writes one fuzz input under two names and runs two readers over it: a WAV stream read at
// fractional positions and a slice player started by triggers. Both share one DSP context, and the
// player also reads a shared table, so these outlive the input.
constexpr int kSampleRate = 44100;
constexpr int kReads = 4096;

void streamWave(sp_data *sp, const std::filesystem::path &path)
{
    sp_wavin *reader = nullptr;
    sp_wavin_create(&reader);
    if (sp_wavin_init(sp, reader, path.c_str()) == SP_OK) {
        float out = 0;
        for (int i = 0; i < kReads; ++i) {
            sp_wavin_get_sample(sp, reader, &out, float(i) * 1.5f);
        }
        // A reader of 10 samples is moved to 5 and then read at 9.5, between the last sample and
        // the end.
        sp_wavin_seek(sp, reader, reader->total_samples / 2);
        sp_wavin_get_sample(sp, reader, &out, float(reader->total_samples) - 0.5f);
    }
    sp_wavin_destroy(&reader);
}

void playSlices(sp_data *sp, sp_ftbl *table, const std::filesystem::path &path)
{
    sp_nsmp *player = nullptr;
    sp_nsmp_create(&player);
    if (sp_nsmp_init(sp, player, table, kSampleRate, path.c_str()) == SP_OK) {
        float out = 0;
        for (int i = 0; i < kReads; ++i) {
            // High for one sample in 512, so 4096 steps start the player 8 times.
            float trigger = (i % 512) == 0 ? 1.0f : 0.0f;
            sp_nsmp_compute(sp, player, &trigger, &out);
        }
    }
    sp_nsmp_destroy(&player);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static sp_data *sp = [] {
        sp_data *created = nullptr;
        sp_create(&created);
        return created;
    }();
    // Built once, after the context it needs; a ramp from 0 to 0.99 repeats every 100 entries.
    static sp_ftbl *table = [] {
        sp_ftbl *created = nullptr;
        sp_ftbl_create(sp, &created, 8192);
        for (std::size_t i = 0; i < created->size; ++i) {
            created->table[i] = float(i % 100) / 100.0f;
        }
        return created;
    }();
    streamWave(sp, fuzz::writeInput("input.wav", data, size));
    playSlices(sp, table, fuzz::writeInput("input.ini", data, size));
    return 0;
}
