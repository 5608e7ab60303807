/*
 * Checks the stereo reverb from the layout of its delay memory to the sound of its tail. The
 * Reverb wrapper owns a context and a record, runs create and init in its constructor and keeps
 * init's result, as a constructor can't return it. Calling the wrapper feeds one frame and gives
 * back the two outputs, so tests render by calling it in time order and look into the record
 * through the arrow operator. The refusal test calls the plain functions instead, because it needs
 * a record that has not been through init.
 */
#include "Sonorix/DSP/CostelloReverb.hpp"

#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

class Reverb {
  public:
    // The context is built in the initialiser list because init is handed it in the body.
    explicit Reverb(int sampleRate = 44100) : context_(sampleRate)
    {
        sp_revsc_create(&record_);
        initResult_ = sp_revsc_init(context_.get(), record_);
    }
    ~Reverb() { sp_revsc_destroy(&record_); }
    // A copy would hold the same record pointer, and both destructors would destroy it.
    Reverb(const Reverb &) = delete;
    Reverb &operator=(const Reverb &) = delete;

    sp_revsc *operator->() const { return record_; }
    int initResult() const { return initResult_; }
    int reinit() { return sp_revsc_init(context_.get(), record_); }

    std::array<float, 2> operator()(float left, float right)
    {
        // Zeroed first, so a compute that refuses and writes nothing yields a silent frame rather
        // than indeterminate values.
        std::array<float, 2> out{};
        sp_revsc_compute(context_.get(), record_, &left, &right, &out[0], &out[1]);
        return out;
    }

    /// Renders an impulse of the given channel gains followed by silence.
    void impulse(float left, float right, std::size_t frames, std::vector<float> &outLeft,
                 std::vector<float> &outRight)
    {
        outLeft.resize(frames);
        outRight.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto out = i == 0 ? (*this)(left, right) : (*this)(0.0f, 0.0f);
            outLeft[i] = out[0];
            outRight[i] = out[1];
        }
    }

  private:
    // Members outlive the destructor's body, so the context still exists while the record is
    // destroyed.
    sxtest::Context context_;
    sp_revsc *record_ = nullptr;
    int initResult_ = 0;
};

// Returns the size when every sample is zero, which makes a caller's upper bound fail instead of
// passing by chance.
std::size_t firstNonZero(const std::vector<float> &samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) {
            return i;
        }
    }
    return samples.size();
}

TEST(CostelloReverb, LineLengthsFollowTheSampleRate)
{
    struct Case {
        int rate;
        std::array<int32_t, SP_REVSC_LINES> sizes;
    };
    const Case cases[] = {
        {44100, {2539, 2838, 3317, 3603, 3973, 4198, 2243, 1979}},
        {48000, {2762, 3087, 3609, 3920, 4323, 4567, 2440, 2152}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        Reverb reverb(c.rate);
        ASSERT_EQ(reverb.initResult(), SP_OK);
        uint64_t total = 0;
        for (int n = 0; n < SP_REVSC_LINES; ++n) {
            EXPECT_EQ(reverb->lines[n].size, c.sizes[n]) << "line " << n;
            total += uint64_t(c.sizes[n]);
            if (n > 0) {
                EXPECT_EQ(reverb->lines[n].buf, reverb->lines[n - 1].buf + reverb->lines[n - 1].size);
            }
        }
        EXPECT_EQ(reverb->mem.size, total * sizeof(float));
        EXPECT_EQ(reverb->lines[0].buf, reverb->mem.data);
    }
}

TEST(CostelloReverb, DefaultsAfterInit)
{
    Reverb reverb;
    EXPECT_EQ(reverb->feedback, 0.97f);
    EXPECT_EQ(reverb->cutoff, 10000.0f);
    EXPECT_EQ(reverb->mod_depth, 1.0f);
    EXPECT_EQ(reverb->sr, 44100.0f);
    EXPECT_EQ(reverb->damp, 1.0f);
    // Differs from the cutoff of 10000 while damp is still 1, the value that belongs to cutoff 0;
    // the first compute brings damp into line.
    EXPECT_EQ(reverb->prev_cutoff, 0.0f);
    EXPECT_EQ(reverb->ready, 1);
    // The first random segment of line 0 lasts 44100 / 3.1 samples, rounded.
    EXPECT_EQ(reverb->lines[0].seg_count, 14226);
    for (const auto &line : reverb->lines) {
        // A fixed-point fraction of a sample with 28 bits, so 1 << 28 stands for one whole sample.
        EXPECT_GE(line.read_frac, 0);
        EXPECT_LT(line.read_frac, 1 << 28);
        EXPECT_NEAR(double(line.read_frac_inc) / (1 << 28), 1.0, 0.01); // about one sample a sample
    }
}

TEST(CostelloReverb, DampingFollowsTheCutoff)
{
    struct Case {
        float cutoff;
        double damp;
    };
    // The values follow d = c − sqrt(c² − 1) with c = 2 − cos(2π cutoff / rate). At 22050 the
    // cosine is −1, so c = 3 and d = 3 − sqrt(8), about 0.1716; at 0, c = 1 and d = 1.
    for (const Case c : {Case{22050, 3.0 - std::sqrt(8.0)}, Case{0, 1.0}, Case{10000, 0.292719}}) {
        Reverb reverb;
        reverb->cutoff = c.cutoff;
        // Damping is brought up to date inside compute, so one frame has to run before it is read;
        // silence is enough.
        reverb(0.0f, 0.0f);
        EXPECT_NEAR(reverb->damp, c.damp, 1e-5) << c.cutoff;
    }
}

TEST(CostelloReverb, ImpulseOnOneSideReachesOnlyItsLines)
{
    struct Case {
        const char *side;
        float left, right;
        int fedParity;
    };
    for (const Case c : {Case{"left", 1.0f, 0.0f, 0}, Case{"right", 0.0f, 1.0f, 1}}) {
        SCOPED_TRACE(c.side);
        Reverb reverb;
        // One frame is enough: the input is written to its lines at once, long before anything
        // could come back from them.
        reverb(c.left, c.right);
        for (int n = 0; n < SP_REVSC_LINES; ++n) {
            const auto &line = reverb->lines[n];
            const std::span<const float> samples(line.buf, std::size_t(line.size));
            // A peak of exactly 1 shows that the impulse enters unscaled. Left feeds the even
            // lines and right the odd ones.
            EXPECT_EQ(sxtest::peak(samples), n % 2 == c.fedParity ? 1.0 : 0.0) << "line " << n;
        }
    }

    // The other side hears the impulse only once it has come back through the junction.
    Reverb reverb;
    std::vector<float> left, right;
    // The right side needs a pass through an even line and then an odd one, about 2143 + 1933 =
    // 4076 samples, so 8000 frames leave room for it.
    reverb.impulse(1.0f, 0.0f, 8000, left, right);
    const std::size_t firstLeft = firstNonZero(left), firstRight = firstNonZero(right);
    // The shortest even line is 2143 samples, give or take 75 of wander; the shortest odd
    // one 1933, give or take 26; the interpolation reads two samples ahead.
    EXPECT_GT(firstLeft, 2143u - 75u - 2u);
    EXPECT_LT(firstLeft, 2143u + 75u);
    EXPECT_GT(firstRight, firstLeft + 1933u - 26u - 2u);
    EXPECT_LT(firstRight, left.size());
}

TEST(CostelloReverb, TailDecaysAtTheRateOfItsLoopsAndStaysFinite)
{
    constexpr int kRate = 44100;
    Reverb reverb(kRate);
    reverb->feedback = 0.8f;
    std::vector<float> left, right;
    // Three seconds cover the late window, which runs from 2.0 to 2.5 s.
    reverb.impulse(1.0f, 1.0f, 3 * kRate, left, right);

    auto window = [&](const std::vector<float> &s, double from) {
        return sxtest::rms(std::span(s).subspan(std::size_t(from * kRate), kRate / 2));
    };
    // A gain of 0.8 per pass through lines of 1900 to 4200 samples: between 36 and 81 dB over
    // the 1.8 s from the early window to the late one.
    const double lossDb = 20.0 * std::log10(0.8);
    // A pass loses about 1.94 dB. In 1.8 s a line of 4200 samples is passed 18.9 times, for some
    // 37 dB, and one of 1900 samples 41.8 times, for 81 dB. The minus sign turns the negative loss
    // into a positive decay.
    const double slowest = -lossDb * 1.8 * kRate / 4200, fastest = -lossDb * 1.8 * kRate / 1900;
    for (const auto *channel : {&left, &right}) {
        // Between the first sparse echoes the damping filter decays towards zero through the
        // denormal range; render threads flush those, so only finiteness is the module's.
        EXPECT_TRUE(std::all_of(channel->begin(), channel->end(), [](float s) { return std::isfinite(s); }));
        const double decay = sxtest::decibels(window(*channel, 0.2) / window(*channel, 2.0));
        EXPECT_GT(decay, slowest);
        EXPECT_LT(decay, fastest);
    }
}

TEST(CostelloReverb, SilenceStaysSilent)
{
    Reverb reverb;
    for (int i = 0; i < 10000; ++i) {
        const auto out = reverb(0.0f, 0.0f);
        // Exact zero: the wandering read positions must not add any signal of their own.
        ASSERT_EQ(out[0], 0.0f);
        ASSERT_EQ(out[1], 0.0f);
    }
}

TEST(CostelloReverb, InitRestartsTheSameReverb)
{
    const auto noise = sxtest::sine(1234.5, 44100, 5000, 0.8f);
    Reverb used, fresh;
    for (float x : noise) {
        // Fills the delay lines and moves the random segments on, so that the init below has old
        // state to clear.
        used(x, -x);
    }
    ASSERT_EQ(used.reinit(), SP_OK);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // Exact equality needs both the line contents and the random movement to restart; a single
        // leftover sample or a different segment would show.
        ASSERT_EQ(used(noise[i], 0.5f * noise[i]), fresh(noise[i], 0.5f * noise[i])) << "frame " << i;
    }
}

TEST(CostelloReverb, UnusableRecordsAreRefused)
{
    // A rate of 0 is what makes init refuse; create still succeeds.
    sxtest::Context context(0);
    sp_revsc *reverb = nullptr;
    ASSERT_EQ(sp_revsc_create(&reverb), SP_OK);
    // The 7s mark the outputs, so finding them unchanged proves that neither compute wrote there.
    float in = 1.0f, outLeft = 7.0f, outRight = 7.0f;
    // Before init, and after an init refused for its rate, compute writes nothing.
    EXPECT_EQ(sp_revsc_compute(context.get(), reverb, &in, &in, &outLeft, &outRight), SP_NOT_OK);
    EXPECT_EQ(sp_revsc_init(context.get(), reverb), SP_NOT_OK);
    EXPECT_EQ(reverb->ready, 0);
    EXPECT_EQ(sp_revsc_compute(context.get(), reverb, &in, &in, &outLeft, &outRight), SP_NOT_OK);
    EXPECT_EQ(outLeft, 7.0f);
    EXPECT_EQ(outRight, 7.0f);
    // A record whose init was refused can still be destroyed normally.
    EXPECT_EQ(sp_revsc_destroy(&reverb), SP_OK);
}

} // namespace
