/*
 * Tests an audio engine's node graph by rendering it and comparing the output with a source whose
 * value is known at every frame. Each test wires nodes through the fixture's engine, starts it,
 * renders one or more cycles and then checks samples, render counts, sample times or the errors
 * reported. Small render units written here stand at chosen places in the graph and record what
 * the engine asked of them. Manual rendering needs a fixed order: choose the mode while the engine
 * is stopped, start it, then render. The last test instead lets a null output device drive the
 * graph from its own thread.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Both formats have the same rate, so a mono source feeding a stereo mixer tests channel mapping
// alone, with no rate conversion.
const AVAudioFormat kStereo(48000.0, 2);
const AVAudioFormat kMono(48000.0, 1);

// A generator whose sample n of channel c is f(n) = sin(n · 0.01) · (c + 1) / 4: known at every
// frame, different per channel, never silent for long.
double sourceValue(std::int64_t frame, std::uint32_t channel)
{
    // At frame 100 this gives sin(1) / 4 ≈ 0.210 on channel 0 and ≈ 0.421 on channel 1. The peaks
    // are 0.25 and 0.5, so two summed copies still stay within ±1. The value stays a double, and
    // expected products are rounded to float once, at the comparison.
    return std::sin(double(frame) * 0.01) * (channel + 1) / 4.0;
}

// A source that computes each sample from the timestamp it is handed rather than from a counter of
// its own. A cycle rendered twice, skipped or given the wrong time therefore shows up as wrong
// sample values, not just as a wrong count.
class SineUnit : public AURenderUnit {
  public:
    std::optional<std::string> audioUnitName() const override { return "Sine"; }
    std::uint32_t inputBusCount() const override { return 0; }
    void allocateRenderResources(const std::optional<AVAudioFormat> &, const AVAudioFormat &,
                                 AUAudioFrameCount frames) override
    {
        // Thrown before the counters change, so a refused allocation leaves the balance in
        // allocations untouched.
        if (failAllocation) {
            throw NSError(NSOSStatusErrorDomain, kAudioUnitErr_FormatNotSupported);
        }
        maximumFrames = frames;
        // Allocation adds one and deallocation takes one away, so the field is a balance: 1 while
        // the unit holds resources, 0 once every allocation has been matched.
        ++allocations;
    }
    void deallocateRenderResources() override { --allocations; }
    AURenderBlock renderBlock() override
    {
        // The block captures this, so the unit has to outlive any use of the block. The node made
        // from the unit and the fixture's own pointer see to that.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            // Counted before the failure check, so a render that reports an error counts too.
            ++renders;
            if (failRender) {
                return kAudioUnitErr_CannotDoInCurrentContext;
            }
            const auto start = std::int64_t(timestamp->mSampleTime);
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = float(sourceValue(start + i, c));
                }
            }
            return noErr;
        };
    }

    bool failAllocation = false;
    bool failRender = false;
    int allocations = 0;
    // Atomic because the real-time test reads it while the device's thread may be rendering.
    std::atomic<int> renders{0};
    AUAudioFrameCount maximumFrames = 0;
};

// An effect that pulls its input and scales it.
class GainUnit : public AURenderUnit {
  public:
    // The unit has no state between cycles, so its output depends only on the input of the same
    // cycle.
    explicit GainUnit(float gain) : gain_(gain) {}
    std::uint32_t inputBusCount() const override { return 1; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &pull) -> OSStatus {
            // The input is pulled straight into the output buffers and scaled there in place,
            // which needs no scratch memory. A failed pull is passed on before the samples are
            // touched.
            const OSStatus status = pull(flags, timestamp, frames, 0, output);
            if (status != noErr) {
                return status;
            }
            for (auto &buffer : *output) {
                auto *samples = static_cast<float *>(buffer.mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] *= gain_;
                }
            }
            return noErr;
        };
    }

  private:
    float gain_;
};

// Fresh engine, unit and source node for each test. Members are initialised in the order they are
// declared, so sine has to stay above source, which is built from it. The source is not attached
// here: each test decides whether and when it enters the graph.
struct Graph : ::testing::Test {
    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<SineUnit> sine = std::make_shared<SineUnit>();
    std::shared_ptr<AVAudioUnit> source = AVAudioUnit::make(sine);

    // Hands the node back so that a test can create, attach and name it in one expression.
    std::shared_ptr<AVAudioNode> attached(std::shared_ptr<AVAudioNode> node)
    {
        engine->attach(node);
        return node;
    }
    // The mode has to be set before the start, because a running engine refuses to change it. The
    // returned buffer holds exactly one cycle of the largest size. If the start throws, the
    // exception reaches the caller and the engine stays in manual mode, so a later plain start()
    // is enough.
    std::shared_ptr<AVAudioPCMBuffer> startOffline(AVAudioFrameCount maximumFrames = 512,
                                                   const AVAudioFormat &format = kStereo)
    {
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, maximumFrames);
        engine->start();
        return AVAudioPCMBuffer::make(format, maximumFrames);
    }
    /// Attaches the nodes and connects each to the next, the last to the output node.
    void chain(const std::vector<std::shared_ptr<AVAudioNode>> &nodes, const AVAudioFormat &format = kStereo)
    {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            engine->attach(nodes[i]);
            // Both ends must be attached before they can be connected, so each node is linked
            // backwards to the one attached on the previous pass.
            if (i > 0) {
                engine->connect(nodes[i - 1], nodes[i], format);
            }
        }
        engine->connect(nodes.back(), engine->outputNode(), format);
    }
    // Raw pointers are enough here, as they are only compared for identity while the test still
    // owns the nodes. A point whose node is gone yields a null entry instead of being dropped, so
    // a stale connection would make the comparison fail.
    static std::vector<AVAudioNode *> nodesOf(const std::vector<AVAudioConnectionPoint> &points)
    {
        std::vector<AVAudioNode *> nodes;
        for (const auto &p : points) {
            nodes.push_back(p.node.lock().get());
        }
        return nodes;
    }
};

// A source bus and a destination bus each end up with only the newest link, so one connect can cut
// links on both sides.
TEST_F(Graph, SingleConnectReplacesWhatTheSourceBusAndTheDestinationBusHad)
{
    auto a = attached(AVAudioNode::make()), b = attached(AVAudioNode::make()), c = attached(AVAudioNode::make());
    auto d = attached(AVAudioNode::make());
    engine->connect(a, b, kStereo);
    // Moves a's output from b to c. This is the step that leaves b without an input, as checked at
    // the end.
    engine->connect(a, c, kStereo);
    EXPECT_EQ(nodesOf(engine->outputConnectionPoints(a, 0)), std::vector<AVAudioNode *>{c.get()});
    // Now the destination side is displaced: c takes d, and a loses its only reader.
    engine->connect(d, c, kStereo);
    EXPECT_TRUE(engine->outputConnectionPoints(a, 0).empty());
    EXPECT_EQ(engine->inputConnectionPoint(c, 0)->node.lock(), d);
    EXPECT_FALSE(engine->inputConnectionPoint(b, 0));
}

TEST_F(Graph, ListConnectBecomesTheCompleteOrderedDestinationSet)
{
    auto a = attached(AVAudioNode::make()), b = attached(AVAudioNode::make()), c = attached(AVAudioNode::make());
    auto mixer = AVAudioMixerNode::make();
    engine->attach(mixer);
    // Asking for mixer bus 2 makes the mixer grow to three buses, 0 to 2. Buses 0 and 1 exist but
    // are free, so the next available one is 0, not 3.
    engine->connect(a, {{c, 0}, {mixer, 2}, {b, 0}}, 0, kStereo);
    EXPECT_EQ(nodesOf(engine->outputConnectionPoints(a, 0)),
              (std::vector<AVAudioNode *>{c.get(), mixer.get(), b.get()}));
    EXPECT_EQ(mixer->numberOfInputs(), 3u);
    EXPECT_EQ(mixer->nextAvailableInputBus(), 0);

    std::vector<AVAudioConnectionPoint> points{{b, 0}};
    points.emplace_back(AVAudioNode::make(), 0); // its node is gone at once
    // The second point holds only a weak reference to a node destroyed at the end of the previous
    // statement. It is left out, and the remaining list still replaces the earlier three
    // destinations.
    engine->connect(a, points, 0, kStereo);
    EXPECT_EQ(nodesOf(engine->outputConnectionPoints(a, 0)), std::vector<AVAudioNode *>{b.get()});
    // An empty list is a complete set as well: it disconnects every destination of the bus.
    engine->connect(a, std::vector<AVAudioConnectionPoint>{}, 0, kStereo);
    EXPECT_TRUE(engine->outputConnectionPoints(a, 0).empty());
    EXPECT_EQ(mixer->numberOfInputs(), 3u); // a mixer keeps its buses
}

TEST_F(Graph, MixerHandsOutTheLowestFreeBus)
{
    auto mixer = AVAudioMixerNode::make();
    engine->attach(mixer);
    std::vector<std::shared_ptr<AVAudioNode>> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(attached(AVAudioNode::make()));
        // No bus is named, so the mixer chooses: the three sources land on buses 0, 1 and 2 in the
        // order they connect.
        engine->connect(sources.back(), mixer, kStereo);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->outputConnectionPoints(sources[i], 0).at(0).bus, i);
    }
    // With 0 and 2 still taken, the gap at 1 is handed out next.
    engine->disconnectNodeInput(mixer, 1);
    EXPECT_EQ(mixer->nextAvailableInputBus(), 1);
    // Disconnecting from the source's side frees the mixer's bus just the same. Buses 0 and 1 are
    // now both free, and the lower one wins.
    engine->disconnectNodeOutput(sources[0]);
    EXPECT_EQ(mixer->nextAvailableInputBus(), 0);
    // Without a bus number every input is cleared, including bus 2, which was still in use. The
    // bus count does not shrink.
    engine->disconnectNodeInput(mixer);
    EXPECT_FALSE(engine->inputConnectionPoint(mixer, 2));
    EXPECT_EQ(mixer->numberOfInputs(), 3u);
}

TEST_F(Graph, RefusesConnectionsItCannotMake)
{
    auto a = attached(AVAudioNode::make()), b = attached(AVAudioNode::make());
    auto stranger = AVAudioNode::make();
    auto other = AVAudioEngine::make();
    auto foreign = AVAudioNode::make();
    other->attach(foreign);
    // This link serves two purposes: it makes b to a a cycle, and it is the state that must still
    // stand after all the refusals.
    engine->connect(a, b, kStereo);

    // All cases run against the same graph, one after another. A refused call must therefore leave
    // nothing behind, or a later case and the final check would see a different graph.
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"unattached source", [&] { engine->connect(stranger, b, kStereo); }},
        {"node of another engine", [&] { engine->connect(a, foreign, kStereo); }},
        {"attach to a second engine", [&] { engine->attach(foreign); }},
        {"missing input bus", [&] { engine->connect(a, b, 0, 1, kStereo); }},
        {"negative bus", [&] { engine->connect(a, b, -1, 0, kStereo); }},
        {"output node has no output", [&] { engine->connect(engine->outputNode(), a, kStereo); }},
        {"cycle", [&] { engine->connect(b, a, kStereo); }},
        {"self", [&] { engine->connect(a, a, kStereo); }},
        {"interleaved format",
         [&] { engine->connect(a, b, AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, 48000, 2, true)); }},
    };
    for (const auto &[name, call] : cases) {
        EXPECT_THROW(call(), NSException) << name;
    }
    EXPECT_EQ(engine->inputConnectionPoint(b, 0)->node.lock(), a); // nothing was changed
}

// At volume 1 and pan 0 a mixer must not alter a single bit, which is why the samples are compared
// for equality and not within a tolerance.
TEST_F(Graph, SourceArrivesSampleExactThroughTwoMixers)
{
    auto first = AVAudioMixerNode::make(), second = AVAudioMixerNode::make();
    chain({source, first, second});
    auto buffer = startOffline(256);

    for (int cycle = 0; cycle < 3; ++cycle) {
        // The last cycle is shorter than the maximum. The cycles start at frames 0, 256 and 512,
        // and the engine's time ends at 512 + 100 = 612.
        const AVAudioFrameCount frames = cycle == 2 ? 100 : 256;
        const AVAudioFramePosition start = engine->manualRenderingSampleTime();
        ASSERT_EQ(engine->renderOffline(frames, *buffer), AVAudioEngineManualRenderingStatus::success);
        ASSERT_EQ(buffer->frameLength(), frames);
        for (std::uint32_t c = 0; c < 2; ++c) {
            for (AVAudioFrameCount i = 0; i < frames; ++i) {
                ASSERT_EQ(buffer->floatChannelData()[c][i], float(sourceValue(start + i, c))) << c << " " << i;
            }
        }
    }
    EXPECT_EQ(engine->manualRenderingSampleTime(), 612);
    ASSERT_TRUE(source->lastRenderTime());
    // A node's last render time is the start of its latest cycle, 512, and not the 612 at which
    // that cycle ended.
    EXPECT_EQ(source->lastRenderTime()->sampleTime(), 512);
}

TEST_F(Graph, FanOutRendersTheSourceOncePerCycle)
{
    auto mixer = AVAudioMixerNode::make();
    auto left = attached(AVAudioNode::make()), right = attached(AVAudioNode::make());
    engine->attach(source);
    engine->attach(mixer);
    // Two readers of one output bus. If the source were rendered again for the second one, the
    // count below would be 2.
    engine->connect(source, {{left, 0}, {right, 0}}, 0, kStereo);
    engine->connect(left, mixer, kStereo);
    engine->connect(right, mixer, kStereo);
    engine->connect(mixer, engine->outputNode(), kStereo);
    auto buffer = startOffline(64);

    ASSERT_EQ(engine->renderOffline(64, *buffer), AVAudioEngineManualRenderingStatus::success);
    EXPECT_EQ(sine->renders, 1);
    for (AVAudioFrameCount i = 0; i < 64; ++i) {
        // Both paths bring the same samples to the mixer, so their sum is twice the source. The
        // channel with the larger amplitude is the one checked.
        ASSERT_FLOAT_EQ(buffer->floatChannelData()[1][i], float(2 * sourceValue(i, 1)));
    }
}

TEST_F(Graph, MixerFeedsMonoToBothChannelsAndAppliesVolumeAndPan)
{
    // A mixer's pan places it in the mixer it feeds; its volume scales its own output.
    auto inner = AVAudioMixerNode::make(), outer = AVAudioMixerNode::make();
    engine->attach(source);
    engine->attach(inner);
    engine->attach(outer);
    engine->connect(source, inner, kMono);
    engine->connect(inner, outer, kStereo);
    engine->connect(outer, engine->outputNode(), kStereo);
    auto buffer = startOffline(32);

    // Pan acts as a balance: the side it moves away from is scaled down and the other keeps its
    // level. Left is volume · min(1, 1 - pan) and right is volume · min(1, 1 + pan). Volume 1 with
    // pan 0.5 gives 0.5 and 1; volume 0.5 with pan 1 gives 0 and 0.5.
    const struct {
        float volume, pan, left, right;
    } cases[] = {{1, 0, 1, 1}, {0.5f, 0, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 1}, {1, -1, 1, 0}, {0.5f, 1, 0, 0.5f}};
    for (const auto &c : cases) {
        inner->setOutputVolume(c.volume);
        inner->setPan(c.pan);
        // The time runs on from case to case, so the expected samples are taken from the engine's
        // current position and not from frame 0.
        const AVAudioFramePosition start = engine->manualRenderingSampleTime();
        ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
        for (AVAudioFrameCount i = 0; i < 32; ++i) {
            const double mono = sourceValue(start + i, 0);
            ASSERT_FLOAT_EQ(buffer->floatChannelData()[0][i], float(mono * c.left)) << c.volume << " " << c.pan;
            ASSERT_FLOAT_EQ(buffer->floatChannelData()[1][i], float(mono * c.right)) << c.volume << " " << c.pan;
        }
    }
    // Pan means nothing on the way to the output node.
    outer->setPan(1.0f);
    // The last case left the inner mixer panned hard right, which alone would silence the left
    // channel. It is put back to plain so that only the outer mixer's pan could do so.
    inner->setPan(0.0f);
    inner->setOutputVolume(1.0f);
    ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
    // Five cycles of 32 frames came before, so this is source frame 165, where sin(1.65) is close
    // to 1 and cannot be mistaken for silence.
    EXPECT_NE(buffer->floatChannelData()[0][5], 0.0f);
}

// The first input a mixer hears is written into its output, the others added: a panned input
// before or after a plain one, or two of either, sum to the same balances.
TEST_F(Graph, MixerSumsPlainAndPannedInputsInEitherOrder)
{
    auto first = AVAudioMixerNode::make(), second = AVAudioMixerNode::make(), outer = AVAudioMixerNode::make();
    engine->attach(source);
    for (const std::shared_ptr<AVAudioNode> &node : {std::shared_ptr<AVAudioNode>(first),
                                                    std::shared_ptr<AVAudioNode>(second),
                                                    std::shared_ptr<AVAudioNode>(outer)}) {
        engine->attach(node);
    }
    // One mono source feeds both inner mixers, so their outputs differ only by volume and pan and
    // the expected result is a single gain per side.
    engine->connect(source, {{first, 0}, {second, 0}}, 0, kMono);
    // The buses are named so that first is summed before second. The cases then put the panned
    // input in either place.
    engine->connect(first, outer, 0, 0, kStereo);
    engine->connect(second, outer, 0, 1, kStereo);
    engine->connect(outer, engine->outputNode(), kStereo);
    auto buffer = startOffline(32);

    const struct {
        float firstPan, secondPan, firstVolume;
    } cases[] = {{0, 0, 1}, {0, 0, 0.5f}, {1, 0, 1}, {0, -1, 0.5f}, {0.5f, -0.5f, 1}, {-1, 1, 0.25f}};
    for (const auto &c : cases) {
        first->setPan(c.firstPan);
        first->setOutputVolume(c.firstVolume);
        second->setPan(c.secondPan);
        const AVAudioFramePosition start = engine->manualRenderingSampleTime();
        ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
        // Each input adds its own balance, and second keeps its volume of 1 throughout. For pans
        // -1 and 1 with a first volume of 0.25, left is 0.25 · 1 + 0 = 0.25 and right is 0.25 · 0
        // + 1 = 1. For pans 0.5 and -0.5 at volume 1, both sides come to 1.5.
        const float leftGain = c.firstVolume * std::min(1.0f, 1.0f - c.firstPan) + std::min(1.0f, 1.0f - c.secondPan);
        const float rightGain = c.firstVolume * std::min(1.0f, 1.0f + c.firstPan) + std::min(1.0f, 1.0f + c.secondPan);
        for (AVAudioFrameCount i = 0; i < 32; ++i) {
            const double mono = sourceValue(start + i, 0);
            ASSERT_FLOAT_EQ(buffer->floatChannelData()[0][i], float(mono * leftGain)) << c.firstPan << " " << c.secondPan;
            ASSERT_FLOAT_EQ(buffer->floatChannelData()[1][i], float(mono * rightGain)) << c.firstPan << " " << c.secondPan;
        }
    }
}

TEST_F(Graph, UnitEffectPullsItsInput)
{
    auto gain = AVAudioUnit::make(std::make_shared<GainUnit>(0.5f));
    engine->attach(source);
    engine->attach(gain);
    engine->connect(source, gain, kStereo);
    engine->connect(gain, engine->outputNode(), kStereo);
    auto buffer = startOffline(16);
    ASSERT_EQ(engine->renderOffline(16, *buffer), AVAudioEngineManualRenderingStatus::success);
    for (AVAudioFrameCount i = 0; i < 16; ++i) {
        // Halving a float of this size is exact, so equality can be demanded here.
        ASSERT_EQ(buffer->floatChannelData()[0][i], float(sourceValue(i, 0)) * 0.5f);
    }
}

// Passes its input through; may sit out cycles nobody hears. Counts renders and resumptions
// and notes whether its input came marked silent.
class RestingUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 1; }
    // Allows the graph to leave this unit out of a cycle whose output nobody hears. SineUnit does
    // not override this and goes on rendering.
    bool rendersEveryCycle() const override { return false; }
    // Called when the unit is rendered again after a gap, so that a unit with history could drop
    // what has become stale. Here it is only counted.
    void resumeAfterSkippedCycles() noexcept override { ++resumes; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &pull) -> OSStatus {
            ++renders;
            // The input is pulled with a fresh flags word, so the silence bit read below can only
            // have been set by what feeds this unit.
            AudioUnitRenderActionFlags pullFlags = 0;
            const OSStatus status = pull(&pullFlags, timestamp, frames, 0, output);
            inputWasSilent = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
            // The unit changes nothing, so silent input means silent output, and the mark is
            // passed on to the next node.
            if (inputWasSilent && flags) {
                *flags |= kAudioUnitRenderAction_OutputIsSilence;
            }
            return status;
        };
    }
    int renders = 0;
    int resumes = 0;
    bool inputWasSilent = false;
};

// Muting a mixer must save the work of the effect before it without stopping the clock of the
// source further up. The render counts tell the two apart, and the samples after unmuting show
// that the source did not pause.
TEST_F(Graph, AMutedMixerLeavesWhatMayRestUnrenderedWhileWhatKeepsTimeRenders)
{
    auto resting = std::make_shared<RestingUnit>();
    auto effect = AVAudioUnit::make(resting);
    auto mixer = AVAudioMixerNode::make();
    chain({source, effect, mixer});
    auto buffer = startOffline(32);
    ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);

    mixer->setOutputVolume(0.0f);
    // With the one audible cycle before, the source has now rendered 4 times and the effect still
    // only once.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
        EXPECT_EQ(sxtest::peak({buffer->floatChannelData()[0], 32}), 0.0);
    }
    EXPECT_EQ(resting->renders, 1) << "nobody heard the effect";
    EXPECT_EQ(sine->renders, 4) << "the source keeps time";

    mixer->setOutputVolume(1.0f);
    ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
    EXPECT_EQ(resting->renders, 2);
    EXPECT_EQ(resting->resumes, 1) << "told of the gap";
    for (AVAudioFrameCount i = 0; i < 32; ++i) {
        // Four cycles of 32 frames have passed, three of them muted, so the first audible frame is
        // 128 and not 32.
        ASSERT_EQ(buffer->floatChannelData()[0][i], float(sourceValue(128 + i, 0))) << "the source's time went on";
    }
    ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
    EXPECT_EQ(resting->resumes, 1) << "no gap, no resumption";

    // The plain path renders everything every cycle.
    AVAudioRenderGraph::setSkipsUnheardWork(false);
    mixer->setOutputVolume(0.0f);
    // The result is kept and the switch put back before anything is asserted. The switch is shared
    // by all graphs, and a failed ASSERT returns from the test at once, which would leave skipping
    // off for the tests that follow.
    const auto result = engine->renderOffline(32, *buffer);
    AVAudioRenderGraph::setSkipsUnheardWork(true);
    ASSERT_EQ(result, AVAudioEngineManualRenderingStatus::success);
    // One render before the muting, two after it and one on the plain path, where the mixer is
    // muted but the effect renders all the same.
    EXPECT_EQ(resting->renders, 4);
    EXPECT_EQ(sxtest::peak({buffer->floatChannelData()[0], 32}), 0.0);
}

TEST_F(Graph, SilenceIsMarkedFromNodeToNode)
{
    // source → inner mixer → plain node → resting probe → outer mixer → output
    auto inner = AVAudioMixerNode::make(), outer = AVAudioMixerNode::make();
    auto plain = AVAudioNode::make();
    auto probe = std::make_shared<RestingUnit>();
    auto probeNode = AVAudioUnit::make(probe);
    chain({source, inner, plain, probeNode, outer});
    auto buffer = startOffline(16);

    // The silent case stands between two audible ones, so the test also shows that the mark is
    // cleared again once sound returns.
    const struct {
        float volume;
        bool silent;
    } cases[] = {{1.0f, false}, {0.0f, true}, {0.25f, false}};
    for (const auto &c : cases) {
        inner->setOutputVolume(c.volume);
        ASSERT_EQ(engine->renderOffline(16, *buffer), AVAudioEngineManualRenderingStatus::success);
        // The mark starts at the muted inner mixer and has to pass through the plain node to reach
        // the probe. The outer mixer stays audible, so the probe itself is rendered in every case.
        EXPECT_EQ(probe->inputWasSilent, c.silent) << c.volume;
        EXPECT_EQ(sxtest::peak({buffer->floatChannelData()[1], 16}) == 0.0, c.silent) << c.volume;
    }
}

TEST_F(Graph, GraphChangesWhileStartedTakeEffectAtTheNextCycle)
{
    auto mixer = AVAudioMixerNode::make();
    engine->attach(mixer);
    engine->connect(mixer, engine->outputNode(), kStereo);
    auto buffer = startOffline(32);
    // Every call renders a whole cycle, so each one also moves the engine's time on by 32 frames.
    const auto renderedLeft = [&](AVAudioFrameCount frame) {
        EXPECT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
        return buffer->floatChannelData()[0][frame];
    };
    EXPECT_EQ(renderedLeft(7), 0.0f);
    engine->attach(source);
    engine->connect(source, mixer, kStereo);
    // The source joined after the first cycle but is given the engine's time, not one starting at
    // 0: frame 7 of the second cycle is source frame 39.
    EXPECT_EQ(renderedLeft(7), float(sourceValue(32 + 7, 0)));
    EXPECT_EQ(sine->allocations, 1); // allocated on its way into the running graph
    engine->detach(source);
    EXPECT_EQ(renderedLeft(7), 0.0f);
    EXPECT_FALSE(source->engine());
    engine->stop();
    // The source was allocated on joining the running graph, and after detaching and stopping the
    // balance is back at zero.
    EXPECT_EQ(sine->allocations, 0);
}

TEST_F(Graph, UnconnectedOutputAndPlaceholdersRenderSilence)
{
    auto sampler = AVAudioUnitSampler::make();
    auto input = engine->inputNode();
    auto mixer = AVAudioMixerNode::make();
    engine->attach(sampler);
    engine->attach(mixer);
    engine->connect(sampler, mixer, kStereo);
    engine->connect(input, mixer, kStereo);
    engine->connect(mixer, engine->outputNode(), kStereo);
    auto buffer = startOffline(32);
    // Filled with ones first, so that the zeros found afterwards must have been written by the
    // render.
    std::fill_n(buffer->floatChannelData()[0], 32, 1.0f);
    ASSERT_EQ(engine->renderOffline(32, *buffer), AVAudioEngineManualRenderingStatus::success);
    for (AVAudioFrameCount i = 0; i < 32; ++i) {
        ASSERT_EQ(buffer->floatChannelData()[0][i], 0.0f);
    }
    EXPECT_EQ(sampler->audioUnitName(), "AUSampler");
}

// Walks the engine through its states in order (not in manual mode, not started, running) and
// checks the particular status given for each refusal.
TEST_F(Graph, RenderOfflineRefusesWhatItCannotRender)
{
    engine->attach(source);
    engine->connect(source, engine->outputNode(), kStereo);
    const auto expectStatus = [](OSStatus status, const std::function<void()> &call) {
        try {
            call();
            // Reached only when the call did not throw; without this a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << status;
        } catch (const NSError &error) {
            EXPECT_EQ(error.code(), status);
        }
    };
    // Has room for 1024 frames, so the request for 513 below can only fail on the engine's own
    // limit of 512, not for lack of space in the buffer.
    auto buffer = AVAudioPCMBuffer::make(kStereo, 1024);
    expectStatus(kAudioEngineManualRenderingErrorInvalidMode, [&] { engine->renderOffline(64, *buffer); });
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
    expectStatus(kAudioEngineManualRenderingErrorNotRunning, [&] { engine->renderOffline(64, *buffer); });
    engine->start();
    expectStatus(kAudioUnitErr_TooManyFramesToProcess, [&] { engine->renderOffline(513, *buffer); });
    auto mono = AVAudioPCMBuffer::make(kMono, 512);
    expectStatus(kAudioUnitErr_FormatNotSupported, [&] { engine->renderOffline(64, *mono); });
    // The mode cannot be changed while the engine runs, even to the same format with a smaller
    // maximum. The unit keeps the 512 frames it was allocated with.
    expectStatus(kAudioEngineManualRenderingErrorInitialized, [&] {
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 256);
    });
    EXPECT_EQ(sine->maximumFrames, 512u);

    sine->failRender = true;
    // A unit that fails while rendering is reported through the returned status, unlike the
    // refusals above, which throw.
    EXPECT_EQ(engine->renderOffline(64, *buffer), AVAudioEngineManualRenderingStatus::error);
}

// Whether arithmetic on this thread keeps a subnormal result.
bool keepsSubnormals()
{
    // The product, about 1e-40, lies below the smallest normal float, about 1.18e-38, so it is
    // either kept as a subnormal or flushed to zero. The operands are volatile so that the
    // multiplication happens at run time, under this thread's floating-point mode, and is not
    // folded by the compiler.
    volatile float tiny = 1.0e-37f, scale = 1.0e-3f;
    return std::fpclassify(tiny * scale) == FP_SUBNORMAL;
}

// An effect that notes whether it rendered with subnormals flushed.
class SubnormalProbeUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 1; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &pull) -> OSStatus {
            // Measured inside the render block, since the mode is in force only while the engine
            // renders. The input is then passed through unchanged.
            flushed = !keepsSubnormals();
            return pull(flags, timestamp, frames, 0, output);
        };
    }
    bool flushed = false;
};

TEST_F(Graph, ManualRenderingFlushesSubnormalsOnlyWhileItRenders)
{
    // On a thread that flushes already, the probe would report flushing whatever the engine did,
    // and the last check could not hold.
    if (!keepsSubnormals()) {
        GTEST_SKIP() << "this thread already flushes subnormals";
    }
    auto probe = std::make_shared<SubnormalProbeUnit>();
    auto effect = attached(AVAudioUnit::make(probe));
    engine->attach(source);
    engine->connect(source, effect, kStereo);
    engine->connect(effect, engine->outputNode(), kStereo);
    auto buffer = startOffline();
    ASSERT_EQ(engine->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    EXPECT_TRUE(probe->flushed);
    EXPECT_TRUE(keepsSubnormals()) << "the caller's floating-point mode is restored";
}

TEST_F(Graph, ManualRenderingBlockFillsOrLendsBuffers)
{
    engine->attach(source);
    engine->connect(source, engine->outputNode(), kStereo);
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, kStereo, 128);
    const auto &block = engine->manualRenderingBlock();
    AudioBufferList list;
    list.mNumberBuffers = 2;
    OSStatus error = noErr;
    // The block reports failure by its status and the error argument and does not throw. This
    // refused call does not advance the time either, as the first good cycle below starts at frame
    // 0.
    EXPECT_EQ(block(64, &list, &error), AVAudioEngineManualRenderingStatus::error);
    EXPECT_EQ(error, kAudioEngineManualRenderingErrorNotRunning);

    engine->start();
    ASSERT_EQ(block(64, &list, &error), AVAudioEngineManualRenderingStatus::success);
    ASSERT_NE(list.mBuffers[1].mData, nullptr); // lent the engine's own
    EXPECT_EQ(static_cast<float *>(list.mBuffers[1].mData)[10], float(sourceValue(10, 1)));

    float left[64], right[64];
    // After the previous call the list points at the engine's memory, so both pointers are set
    // again to have the block fill the caller's arrays instead.
    list.mBuffers[0].mData = left;
    list.mBuffers[1].mData = right;
    ASSERT_EQ(block(64, &list, &error), AVAudioEngineManualRenderingStatus::success);
    // The second good cycle starts at frame 64, so index 3 is source frame 67.
    EXPECT_EQ(right[3], float(sourceValue(67, 1)));
    // One frame more than the maximum of 128 set when the mode was enabled.
    EXPECT_EQ(block(129, &list, &error), AVAudioEngineManualRenderingStatus::error);
    EXPECT_EQ(error, kAudioUnitErr_TooManyFramesToProcess);
}

TEST_F(Graph, UnitsAreAllocatedWhileStartedAndAFailedAllocationFailsTheStart)
{
    engine->attach(source);
    engine->connect(source, engine->outputNode(), kStereo);
    sine->failAllocation = true;
    // The exception comes out of the engine's start, not out of choosing the mode. Manual mode
    // therefore remains set, and the second attempt below only has to start.
    EXPECT_THROW(startOffline(), NSError);
    EXPECT_FALSE(engine->isRunning());
    sine->failAllocation = false;
    engine->start();
    EXPECT_EQ(sine->allocations, 1);
    engine->stop();
    EXPECT_EQ(sine->allocations, 0);
    EXPECT_FALSE(source->lastRenderTime());
}

// A unit may wait for what it needs only when nothing times the renders: the engine says so
// before every allocation, from its rendering mode.
TEST_F(Graph, UnitsAreToldWhetherTheyRenderOffline)
{
    // Records every answer in order, so both the values and the number of calls are checked.
    class ModeUnit : public SineUnit {
      public:
        void setRenderingOffline(bool offline) noexcept override { told.push_back(offline); }
        std::vector<bool> told;
    };
    const auto unit = std::make_shared<ModeUnit>();
    const auto node = AVAudioUnit::make(unit);
    engine->attach(node);
    engine->connect(node, engine->outputNode(), kStereo);
    // No manual mode has been chosen yet, so this start goes to a device, which sets the pace: the
    // unit is told false.
    engine->start(); // into the (null) output device
    engine->stop();
    startOffline();
    engine->stop();
    // Leaves offline mode while the engine is stopped, before the other manual mode is chosen.
    engine->disableManualRenderingMode();
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, kStereo, 512);
    engine->start();
    engine->stop();
    // One entry for each start: device, offline, real-time manual. Only the offline one is true,
    // since manual rendering in real-time mode still has to keep up with its caller.
    EXPECT_EQ(unit->told, (std::vector<bool>{false, true, false}));
}

TEST_F(Graph, InjectedStartFailureIsWhatStartReports)
{
    // The function runs during start(), and what it raises reaches the caller unchanged. Passing
    // null takes it out again, after which the same engine starts normally.
    engine->setStartFailure([] { NSException::raise(NSInternalInconsistencyException, "no hardware"); });
    EXPECT_THROW(engine->start(), NSException);
    EXPECT_FALSE(engine->isRunning());
    engine->setStartFailure(nullptr);
    engine->start();
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(Graph, ConfigurationChangeStopsTheEngineAndPostsItAsObject)
{
    const void *poster = nullptr;
    // The null object means no filter on the sender, so the handler sees who posted. It writes to
    // a local variable by reference, so the observer must be removed before this test returns.
    auto token = NotificationCenter::defaultCenter().addObserver(
        AVAudioEngineConfigurationChangeNotification, nullptr, [&](const Notification &n) { poster = n.object.get(); });
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 64);
    engine->start();
    engine->simulateConfigurationChange();
    NotificationCenter::defaultCenter().removeObserver(token);
    // Only the address is compared. It is already set at this point, so the notification was
    // delivered before the simulated change returned.
    EXPECT_EQ(poster, engine.get());
    EXPECT_FALSE(engine->isRunning());
}

// Takes its input at its own pace: each cycle pulls the sizes queued for it (none, one or
// several pulls), keeps the first channel of every pull and outputs silence. A test's unit:
// it allocates while it renders.
class PacedUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 1; }
    // Frees the unit from pulling exactly one buffer of the cycle's size per render. What feeds it
    // then advances by what it pulls and not by the engine's cycles.
    bool pullsInputAtOwnPace() const override { return true; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &pull) -> OSStatus {
            // Copied, because the entry is removed from the queue before its sizes are used. Once
            // the queue is empty a cycle pulls nothing.
            const std::vector<AUAudioFrameCount> sizes = pulls.empty() ? std::vector<AUAudioFrameCount>{}
                                                                        : pulls.front();
            if (!pulls.empty()) {
                pulls.erase(pulls.begin());
            }
            for (AUAudioFrameCount size : sizes) {
                // Each pull gets buffers of exactly its own size, independent of the number of
                // frames the cycle has to output.
                std::vector<float> left(size), right(size);
                AudioBufferList list;
                list.mNumberBuffers = 2;
                list.mBuffers[0].mData = left.data();
                list.mBuffers[1].mData = right.data();
                AudioUnitRenderActionFlags pullFlags = 0;
                const OSStatus status = pull(&pullFlags, timestamp, size, 0, &list);
                // A refused pull adds nothing to heard and does not end the cycle; its status is
                // kept for the test to read.
                if (status != noErr) {
                    lastStatus = status;
                    continue;
                }
                heard.insert(heard.end(), left.begin(), left.end());
            }
            AVAudioSilence(*output, frames);
            if (flags) {
                *flags |= kAudioUnitRenderAction_OutputIsSilence;
            }
            return noErr;
        };
    }
    // One inner list per render, taken from the front; each number in it is the frame count of one
    // pull.
    std::vector<std::vector<AUAudioFrameCount>> pulls;
    std::vector<float> heard;
    OSStatus lastStatus = noErr;
};

TEST_F(Graph, AnOwnPaceNodeRendersWhatFeedsItOnItsOwnTimeline)
{
    auto paced = std::make_shared<PacedUnit>();
    // Pulls for five cycles: two, none, one of the full 64, two single frames, and one that is a
    // frame above the maximum.
    paced->pulls = {{10, 22}, {}, {64}, {1, 1}, {65}};
    auto effect = AVAudioUnit::make(paced);
    auto mixer = AVAudioMixerNode::make();
    chain({source, mixer, effect});
    auto buffer = startOffline(64);
    for (int cycle = 0; cycle < 5; ++cycle) {
        ASSERT_EQ(engine->renderOffline(16, *buffer), AVAudioEngineManualRenderingStatus::success);
        if (cycle == 1) {
            // Both renders come from the first cycle's pulls of 10 and 22 frames.
            EXPECT_EQ(sine->renders, 2) << "a cycle without a pull renders nothing upstream";
        }
    }
    // 10 + 22 + 64 + 1 + 1 frames, one render each, sample times running on from 0; the 65
    // frames asked for last exceed the engine's maximum.
    EXPECT_EQ(sine->renders, 5);
    EXPECT_EQ(paced->lastStatus, kAudioUnitErr_TooManyFramesToProcess);
    ASSERT_EQ(paced->heard.size(), 98u);
    for (std::size_t i = 0; i < paced->heard.size(); ++i) {
        // The pieces join without a gap or repeat, so the source saw start times 0, 10, 32, 96 and
        // 97 whatever cycle each pull fell in.
        ASSERT_EQ(paced->heard[i], float(sourceValue(std::int64_t(i), 0))) << i;
    }
    // The engine's own time counts what it put out, 5 · 16 frames, and is unaffected by the 98
    // frames pulled upstream.
    EXPECT_EQ(engine->manualRenderingSampleTime(), 80);
}

// A node read at an own-pace unit's speed has no single time to offer a second reader that follows
// the engine's cycles. Connections that would create such a reader are refused.
TEST_F(Graph, WhatFeedsAnOwnPaceNodeMayFeedNothingElse)
{
    auto effect = AVAudioUnit::make(std::make_shared<PacedUnit>());
    auto inner = AVAudioMixerNode::make(), other = AVAudioMixerNode::make();
    auto before = AVAudioUnit::make(std::make_shared<PacedUnit>());
    chain({source, inner, effect});
    engine->attach(other);
    engine->attach(before);
    // Takes the output node's input away from effect, which chain() had put there. The next line
    // leads effect to the output through other.
    engine->connect(other, engine->outputNode(), 0, 0, kStereo); // output fed by other now
    engine->connect(effect, other, kStereo);

    // In both cases the second destination, other, lies outside the path to the own-pace node. In
    // the first case the shared node is not its direct input but one step further up, and it is
    // refused as well.
    const std::vector<std::pair<const char *, std::function<void()>>> refused = {
        {"a second reader of the source", [&] { engine->connect(source, {{inner, 0}, {other, 1}}, 0, kStereo); }},
        {"a reader beside the own-pace node", [&] { engine->connect(inner, {{effect, 0}, {other, 1}}, 0, kStereo); }},
    };
    for (const auto &[name, call] : refused) {
        EXPECT_THROW(call(), NSException) << name;
    }
    // A refused list must not be applied in part: each bus keeps the one reader it had.
    EXPECT_EQ(nodesOf(engine->outputConnectionPoints(source, 0)), std::vector<AVAudioNode *>{inner.get()});
    EXPECT_EQ(nodesOf(engine->outputConnectionPoints(inner, 0)), std::vector<AVAudioNode *>{effect.get()});

    // Fan-out inside what leads to the node, the node's own readers and a second own-pace
    // node upstream are all allowed.
    EXPECT_NO_THROW(engine->connect(source, {{inner, 0}, {inner, 1}}, 0, kStereo));
    EXPECT_NO_THROW(engine->connect(effect, {{other, 0}, {other, 1}}, 0, kStereo));
    EXPECT_NO_THROW(engine->connect(before, inner, 0, 2, kStereo));
}

// Real-time rendering: the null device pulls the graph on its own thread while the graph changes.
TEST_F(Graph, RealTimeRenderingSurvivesGraphChangesWhileRunning)
{
    // The test keeps its own pointer to the device, so it can read the buffer count while the
    // engine uses it.
    auto device = std::make_shared<AVAudioNullOutputDevice>();
    engine->setOutputDevice(device);
    engine->setDeviceBufferFrames(64);
    auto mixer = AVAudioMixerNode::make();
    engine->attach(source);
    engine->attach(mixer);
    engine->connect(mixer, engine->outputNode(), kStereo);
    engine->start();
    const auto waitForBuffers = [&](std::uint64_t count) {
        // A time limit makes a stalled device fail the test instead of hanging it. The count is
        // read once more after the loop, as the last buffer may arrive just as the time runs out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (device->buffersRendered() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return device->buffersRendered() >= count;
    };
    // Makes sure the device is really rendering before the changes begin; otherwise they might all
    // happen before its first cycle.
    ASSERT_TRUE(waitForBuffers(2));
    for (int i = 0; i < 20; ++i) {
        auto node = AVAudioNode::make();
        engine->attach(node);
        // Replaces the source's whole destination set, so the node of the previous pass loses its
        // input while the device may be rendering it.
        engine->connect(source, {{node, 0}}, 0, kStereo);
        engine->connect(node, mixer, kStereo);
        // Detaches the nodes of passes 2, 5, 8, 11, 14 and 17. The others stay connected to the
        // mixer without an input, and the node of the last pass, 19, stays attached and still
        // carries the source.
        if (i % 3 == 2) {
            engine->detach(node);
        }
    }
    // Counts from the present number, so these buffers are rendered after the last change and show
    // that the device did not stall on the way.
    ASSERT_TRUE(waitForBuffers(device->buffersRendered() + 2));
    EXPECT_GT(sine->renders, 0);
    ASSERT_TRUE(mixer->lastRenderTime());
    engine->stop();
    EXPECT_FALSE(device->isRunning());
}

} // namespace
