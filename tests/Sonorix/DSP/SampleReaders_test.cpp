/*
 * Checks slice playback from a table, cached reading of WAV files and partitioned convolution
 * against inputs whose right output can be worked out independently. Slices, Reader and Convolver
 * each create and initialise one object, keep the init result and destroy the object at scope end,
 * so a refused init can be inspected and run just like a successful one. Tables and WAV files are
 * mostly ramps, where a sample's value tells its position and a wrong index shows up as a wrong
 * number. Index and sound files have to be written before the wrapper that loads them is
 * constructed.
 */
#include "Sonorix/DSP/SampleReaders.hpp"

#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SampleReaders : sxtest::DSPFixture {
    sxtest::ScratchFolder folder;

    std::string write(const std::string &name, const std::string &text)
    {
        const fs::path path = folder.path() / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Writing the same name again replaces the old content.
        std::ofstream(path) << text;
        return path.string();
    }
    /// A ramp table: point i holds i / 1000.
    sp_ftbl *ramp(uint64_t size)
    {
        sp_ftbl *ft = table(size);
        for (uint64_t i = 0; i < size; ++i)
            ft->table[i] = float(i) / 1000.0f;
        return ft;
    }
};

// Owns one sp_nsmp for a scope. The constructor doesn't assert on failure: tests read result
// themselves, and several expect SP_NOT_OK.
struct Slices {
    sp_nsmp *p = nullptr;
    int result = SP_NOT_OK;
    sp_data *sp;
    Slices(sp_data *context, sp_ftbl *ft, const std::string &path, int sr = 44100) : sp(context)
    {
        sp_nsmp_create(&p);
        result = sp_nsmp_init(sp, p, ft, sr, path.c_str());
    }
    ~Slices() { sp_nsmp_destroy(&p); }
    // A null smp counts as no slices, so this can be called whatever init returned. entry() has no
    // such guard and needs i below count().
    int count() const { return p->smp ? p->smp->dict.size : 0; }
    const nano_entry &entry(int i) const { return *p->smp->index[i]; }
    // Raises the trigger on the first sample only. With trigger false the call carries on from
    // wherever the previous one left the slice.
    std::vector<float> play(std::size_t count, bool trigger = true)
    {
        std::vector<float> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            float t = (trigger && i == 0) ? 1.0f : 0.0f;
            sp_nsmp_compute(sp, p, &t, &out[i]);
        }
        return out;
    }
};

TEST_F(SampleReaders, SliceIndexFromAnIniFile)
{
    Slices s(sp, ramp(44100), write("slices.ini", "[a]\npos = 0\nsize = 0.5\n[b]\npos = 0.5\nsize = 0.25\n"));
    ASSERT_EQ(s.result, SP_OK);
    ASSERT_EQ(s.count(), 2);
    struct Case {
        const char *name;
        uint32_t pos, size;
    };
    // Seconds in the file become table points at 44100 Hz: 0.5 s gives 22050 and 0.25 s gives
    // 11025.
    const Case cases[] = {{"a", 0, 22050}, {"b", 22050, 11025}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_STREQ(s.entry(i).name, cases[i].name);
        EXPECT_EQ(s.entry(i).pos, cases[i].pos);
        EXPECT_EQ(s.entry(i).size, cases[i].size);
        EXPECT_EQ(s.entry(i).speed, 1.0f);
    }
    // Index 3 selects "b" (3 mod 2 = 1): its samples in order, then silence.
    s.p->index = 3;
    const auto out = s.play(11025 + 10);
    for (std::size_t i = 0; i < 11025; i += 1000)
        ASSERT_FLOAT_EQ(out[i], float(22050 + i) / 1000.0f) << i;
    for (std::size_t i = 11025; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f);
}

TEST_F(SampleReaders, SpeedCountsWhenLast)
{
    // Here speed comes before size and the entry ends up with speed 1, not 2; in the next index
    // speed is the section's last key and is kept.
    Slices early(sp, ramp(1000), write("early.ini", "[c]\nspeed = 2\nsize = 0.1\n"), 1000);
    EXPECT_EQ(early.entry(0).speed, 1.0f);
    // At 10000 Hz a size of 0.001 s is 10 points, so speed 2 leaves five reads.
    Slices s(sp, ramp(1000), write("speed.ini", "[a]\nsize = 0.001\nspeed = 2\n"), 10000);
    ASSERT_EQ(s.result, SP_OK);
    EXPECT_EQ(s.entry(0).speed, 2.0f);
    // Size 10, read at 0, 2, 4, 6, 8, then done.
    const auto out = s.play(6);
    EXPECT_FLOAT_EQ(out[3], 6.0f / 1000.0f);
    EXPECT_FLOAT_EQ(out[4], 8.0f / 1000.0f);
    EXPECT_EQ(out[5], 0.0f);
}

TEST_F(SampleReaders, MalformedIndexFilesLoadOrFailCleanly)
{
    const std::string longName(60, 'n');
    struct Case {
        const char *name;
        std::string text;
        // A count of -1 skips only the count check; the output, name and speed checks below still
        // apply.
        int slices; // −1: whatever the parser makes of it
    };
    // The two long sections share one 60-character name and are expected to give one slice, so a
    // repeated name must not add a second entry.
    const Case cases[] = {
        {"empty", "", 0},
        {"keys without a section", "pos = 0\nsize = 0.01\n", 1},
        {"junk", "\x01\x02 ]]][[ = =\n;;\n[\nzzz\n", -1},
        {"long section name", "[" + longName + "]\npos = 0\nsize = 0.01\n[" + longName + "]\nspeed = 3\n", 1},
        {"negative and NaN values", "[a]\npos = -1\nsize = nan\nspeed = -2\n", 1},
        {"unknown keys", "[a]\ncolour = red\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Slices s(sp, ramp(1000), write("index.ini", c.text), 1000);
        ASSERT_EQ(s.result, SP_OK);
        if (c.slices >= 0) {
            EXPECT_EQ(s.count(), c.slices);
        }
        // The slices sized 0.01 s hold 10 points at 1000 Hz, so 100 samples run well past their
        // end.
        const auto out = s.play(100);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
        if (s.count() == 0) {
            EXPECT_EQ(sxtest::peak(out), 0.0); // a trigger without slices plays nothing
        }
        for (int i = 0; i < s.count(); ++i) {
            EXPECT_LT(std::string(s.entry(i).name).size(), std::size_t(SP_NANO_NAME));
            EXPECT_GE(s.entry(i).speed, 0.0f);
        }
    }
    // Negative positions and speeds read the table's start, never before it.
    Slices negative(sp, ramp(1000), write("neg.ini", "[a]\npos = -1\nsize = 0.01\nspeed = -5\n"), 1000);
    EXPECT_EQ(negative.entry(0).pos, 0u);
    // Point 0 of the ramp is 0, so this can't tell a slice stuck on the first point from a silent
    // one. The next test uses a table without zeros for that.
    EXPECT_EQ(negative.play(5), std::vector<float>(5, 0.0f));
}

TEST_F(SampleReaders, ASliceThatCannotMoveIsSilent)
{
    // A speed clamped to 0 once repeated the slice's first point for ever: DC at the output.
    sp_ftbl *ft = table(1000);
    // No point is zero: values start at 0.25, so a peak of exactly 0 proves that nothing of the
    // table reached the output.
    for (uint64_t i = 0; i < 1000; ++i)
        ft->table[i] = 0.25f + float(i) / 4000.0f;
    for (const char *speed : {"-2", "nan", "0"}) {
        SCOPED_TRACE(speed);
        Slices s(sp, ft,
                 write("still.ini", std::string("[a]\npos = 0.1\nsize = 0.5\nspeed = ") + speed + "\n"),
                 1000);
        ASSERT_EQ(s.result, SP_OK);
        ASSERT_EQ(s.entry(0).speed, 0.0f);
        // The slice is 500 points long, so 2000 samples would also reveal output that goes on past
        // its end.
        EXPECT_EQ(sxtest::peak(s.play(2000)), 0.0);
    }
    // A slice that moves still plays from its position.
    Slices moving(sp, ft, write("moving.ini", "[a]\npos = 0.1\nsize = 0.5\nspeed = 1\n"), 1000);
    EXPECT_FLOAT_EQ(moving.play(1)[0], 0.25f + 100.0f / 4000.0f);
}

TEST_F(SampleReaders, LongPathsAndMissingFiles)
{
    fs::path deep = folder.path();
    // Four 40-letter folder names and their separators add 164 characters, which takes the path
    // beyond the 100 asserted below.
    for (int i = 0; i < 4; ++i)
        deep /= std::string(40, char('a' + i));
    fs::create_directories(deep);
    const fs::path file = deep / "slices.ini";
    std::ofstream(file) << "[a]\nsize = 0.01\n";
    ASSERT_GT(file.string().size(), 100u);
    Slices s(sp, ramp(1000), file.string(), 1000);
    ASSERT_EQ(s.result, SP_OK);
    EXPECT_EQ(s.count(), 1);
    // The stored path may be cut to SP_NANO_PATH - 1 characters, yet the slice counted above shows
    // that the file was loaded by its full path.
    EXPECT_EQ(std::string(s.p->smp->ini), file.string().substr(0, SP_NANO_PATH - 1));

    const std::string missing = (folder.path() / "missing.ini").string();
    ::testing::internal::CaptureStdout();
    Slices none(sp, ramp(1000), missing);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't load file " + missing + "\n");
    EXPECT_EQ(none.result, SP_NOT_OK);
    // Compute must stay callable after a failed init and write zeros.
    EXPECT_EQ(none.play(10), std::vector<float>(10, 0.0f));

    Slices noTable(sp, nullptr, file.string());
    EXPECT_EQ(noTable.result, SP_NOT_OK);
}

/// Writes float samples value(i) = i / 4096 + channel offsets, interleaved.
std::string writeWav(const fs::path &path, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    // The ramp runs over interleaved samples, not frames: in a stereo file frame 5 holds samples
    // 10 and 11. Value i / 4096 is exact in a float, so storing it loses nothing.
    std::vector<float> x(std::size_t(channels) * std::size_t(frames));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = float(i) / 4096.0f;
    sf_writef_float(f, x.data(), frames);
    sf_close(f);
    return path.string();
}

// Owns one sp_wavin for a scope. Positions given to at() count interleaved samples and may be
// fractional.
struct Reader {
    sp_wavin *p = nullptr;
    int result = SP_NOT_OK;
    sp_data *sp;
    Reader(sp_data *context, const std::string &path) : sp(context)
    {
        sp_wavin_create(&p);
        result = sp_wavin_init(sp, p, path.c_str());
    }
    ~Reader() { sp_wavin_destroy(&p); }
    float at(float x)
    {
        // Starts at -1 so that a call which leaves y unwritten isn't taken for silence.
        float y = -1.0f;
        sp_wavin_get_sample(sp, p, &y, x);
        return y;
    }
};

TEST_F(SampleReaders, WavReaderCachesFromTheRequestedSample)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Reader r(sp, writeWav(folder.path() / "tone.wav", channels, 3000));
        ASSERT_EQ(r.result, SP_OK);
        EXPECT_EQ(r.p->channels, channels);
        EXPECT_EQ(r.p->sample_rate, 44100u);
        EXPECT_EQ(r.p->total_samples, uint64_t(3000 * channels));
        EXPECT_FLOAT_EQ(r.at(10.5f), 10.5f / 4096.0f);
        EXPECT_EQ(r.p->buf_start, 10u);
        // buf_end is the last cached sample, not one past it: 10 to 1033 is 1024 samples.
        EXPECT_EQ(r.p->buf_end, 1033u);
        EXPECT_FLOAT_EQ(r.at(11.25f), 11.25f / 4096.0f);
        EXPECT_EQ(r.p->buf_start, 10u); // served from the cache
        // An odd start on a stereo file drops the frame's first sample.
        EXPECT_FLOAT_EQ(r.at(2001.0f), 2001.0f / 4096.0f);
        EXPECT_EQ(r.p->buf_start, 2001u);
        // A seek moves the file, not the cache.
        sp_wavin_seek(sp, r.p, 5);
        // Samples 2002 and 2003 are already cached, so the seek to 5 must not affect the value.
        EXPECT_FLOAT_EQ(r.at(2002.5f), 2002.5f / 4096.0f);
        EXPECT_EQ(r.p->buf_start, 2001u);
        sp_wavin_reset_to_start(sp, r.p);
        EXPECT_FLOAT_EQ(r.at(0.5f), 0.5f / 4096.0f);
    }
}

TEST_F(SampleReaders, WavReaderEndsInSilence)
{
    Reader r(sp, writeWav(folder.path() / "short.wav", 1, 100));
    ASSERT_EQ(r.result, SP_OK);
    struct Case {
        float x;
        float expected;
    };
    // The last sample fades to the silence after it.
    for (Case c :
         {Case{98.0f, 98.0f / 4096.0f}, Case{99.0f, 99.0f / 4096.0f}, Case{99.5f, 0.5f * 99.0f / 4096.0f},
          Case{100.0f, 0.0f}, Case{150.0f, 0.0f}, Case{1e12f, 0.0f}, Case{-3.0f, 0.0f}}) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(r.at(c.x), c.expected);
        if (r.p->count > 0) {
            EXPECT_LE(r.p->buf_end, 99u);
        }
    }
    EXPECT_EQ(r.at(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// The file library cannot seek in GSM 6.10: the reader reads on to a later sample, and from the
// start again to an earlier one, and gives the samples the library decodes.
TEST_F(SampleReaders, WavReaderReadsAnEncodingTheLibraryCannotSeekIn)
{
    const fs::path path = folder.path() / "gsm.wav";
    SF_INFO info{0, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_GSM610, 0, 0};
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> x(8000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = float(0.5 * std::sin(0.3 * double(i)));
    sf_writef_float(f, x.data(), sf_count_t(x.size()));
    sf_close(f);
    f = sf_open(path.c_str(), SFM_READ, &info);
    // Guards the premise: if this seek worked, the test would no longer exercise the path for
    // files without seeking. The failed seek leaves the position at the start, where the read
    // below begins.
    ASSERT_EQ(sf_seek(f, 10, SEEK_SET), -1) << "the library seeks in GSM 6.10 after all";
    std::vector<float> decoded(std::size_t(info.frames));
    sf_readf_float(f, decoded.data(), info.frames);
    sf_close(f);

    Reader r(sp, path.string());
    ASSERT_EQ(r.result, SP_OK);
    ASSERT_EQ(r.p->total_samples, decoded.size());
    // The order matters: 5000 and 7000 read onwards, 300 goes back, 7999 is the last sample and 2
    // goes back again.
    for (const std::size_t k : {0, 1, 5000, 7000, 300, 7999, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.at(float(k)), decoded[k]);
    }
    // Rules out an all-zero decode, against which a silent reader would also match.
    EXPECT_NE(decoded[5000], 0.0f);
}

TEST_F(SampleReaders, WavReaderRefusesWhatItCannotOpen)
{
    for (const std::string &path :
         {(folder.path() / "none.wav").string(), write("text.wav", "not a sound")}) {
        SCOPED_TRACE(path);
        Reader r(sp, path);
        EXPECT_EQ(r.result, SP_NOT_OK);
        EXPECT_EQ(r.p->channels, 0);
        EXPECT_EQ(r.p->total_samples, 0u);
        EXPECT_EQ(r.at(10.5f), 0.0f);
    }
}

struct Convolver {
    sp_conv *p = nullptr;
    int result = SP_NOT_OK;
    Convolver(sp_data *sp, sp_ftbl *ft, float B)
    {
        sp_conv_create(&p);
        result = sp_conv_init(sp, p, ft, B);
    }
    ~Convolver() { sp_conv_destroy(&p); }
};

TEST_F(SampleReaders, ConvolverRefusesBadPartitionsAndEmptyResponses)
{
    sp_ftbl *ir = table(300);
    struct Case {
        sp_ftbl *table;
        float B;
        const char *said;
    };
    // 100 is no power of two; 2 is one but is refused as well. 63.6 is accepted, as it would be
    // when rounded to 64.
    for (Case c : {Case{ir, 100.0f, "conv: invalid partition size.\n"},
                   Case{ir, 2.0f, "conv: invalid partition size.\n"},
                   Case{ir, -64.0f, "conv: invalid partition size.\n"},
                   Case{ir, std::numeric_limits<float>::quiet_NaN(), "conv: invalid partition size.\n"},
                   Case{table(0), 64.0f, "uh oh.\n"}, Case{ir, 64.0f, ""}, Case{ir, 63.6f, ""}}) {
        SCOPED_TRACE(c.B);
        ::testing::internal::CaptureStderr();
        Convolver v(sp, c.table, c.B);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        // The expected message also gives the expected result: an empty one means that init
        // succeeds.
        EXPECT_EQ(v.result, *c.said ? SP_NOT_OK : SP_OK);
        float in = 1.0f, out = -1.0f;
        sp_conv_compute(sp, v.p, &in, &out);
        // Zero holds for accepted cases too, because their first block of output is still silent.
        EXPECT_EQ(out, 0.0f);
    }
}

TEST_F(SampleReaders, ConvolverIsTheDirectConvolutionOneBlockLate)
{
    constexpr int B = 64;
    sp_ftbl *ir = table(300);
    uint32_t state = 3;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, giving values from -0.5 up to but not including
        // 0.5. The fixed seed makes each run identical.
        return float(state >> 8) / 16777216.0f - 0.5f;
    };
    for (uint64_t i = 0; i < ir->size; ++i)
        ir->table[i] = noise() * std::exp(-float(i) / 100.0f);
    Convolver v(sp, ir, B);
    ASSERT_EQ(v.result, SP_OK);
    // 300 points in blocks of 64 need five partitions, the last one partly filled.
    EXPECT_EQ(v.p->partitions, 5);
    std::vector<float> x(1500), y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        x[n] = noise();
        sp_conv_compute(sp, v.p, &x[n], &y[n]);
    }
    for (int n = 0; n < B; ++n)
        ASSERT_EQ(y[n], 0.0f);
    for (std::size_t n = B; n < y.size(); ++n) {
        double direct = 0.0;
        // The bound k <= n - B keeps the input index from going below zero: at n = 66 only k = 0,
        // 1 and 2 contribute. Starting n at B keeps the unsigned subtraction from wrapping.
        for (std::size_t k = 0; k < ir->size && k <= n - B; ++k)
            direct += double(ir->table[k]) * double(x[n - B - k]);
        ASSERT_NEAR(y[n], direct, 1e-5) << n;
    }
}

} // namespace
