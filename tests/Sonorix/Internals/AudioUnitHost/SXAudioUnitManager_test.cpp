// The audio-unit host: its lists and notices, creation by name, and the insert chain.

#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Core/BufferedAudioUnit.hpp"
#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <thread>

namespace {

// Test effects: pass-through units with a tail time, a mono input, or a hook on creation.
template <int TailMilliseconds> class TailEffect : public BufferedAudioUnit {
  public:
    // The divisor is a double, so the fraction survives: 500 gives 0.5 s and 2000 gives 2.0 s.
    double tailTime() const override { return TailMilliseconds / 1000.0; }
};

class MonoEffect : public BufferedAudioUnit {
  protected:
    void initWithComponentDescription(const AudioComponentDescription &d,
                                      AudioComponentInstantiationOptions o) override
    {
        // The base initialisation runs first, because the next line works on the first input bus
        // of the finished unit. Narrowing that bus to one channel is all that sets this effect
        // apart from a plain pass-through.
        BufferedAudioUnit::initWithComponentDescription(d, o);
        (*inputBusses())[0]->setFormat(AVAudioFormat(SXSettings::sampleRate(), 1));
    }
};

AudioComponentDescription testEffect(const char *subtype)
{
    // Only the subtype tells the test components apart; type, manufacturer and flags are the same
    // for all. A test can therefore rebuild a description from the same four characters and
    // compare it with that of a created unit.
    return {kAudioUnitType_Effect, fourCharCode(subtype), fourCharCode("test"), 0, 0};
}

// Made once per process; the registry keeps them for later tests.
void registerTestEffects()
{
    // The initialiser of a static local runs on the first call only, so the fixture may call this
    // function for each test without registering the components again.
    static const bool done = [] {
        AUAudioUnit::registerSubclass<TailEffect<500>>(testEffect("tl05"), "Tail Half", 1);
        AUAudioUnit::registerSubclass<TailEffect<2000>>(testEffect("tl20"), "Tail Two", 1);
        AUAudioUnit::registerSubclass<MonoEffect>(testEffect("mono"), "Mono Effect", 1);
        // This one shares its name with a framework effect on purpose. Its subtype shows which of
        // the two a creation by name has picked.
        AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("fktr"), "SXTremolo", 1);
        // Two components under one name, told apart by subtype, let the list test see how a tie in
        // the sort is settled.
        AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("sam1"), "Same Name", 1);
        AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("sam2"), "Same Name", 1);
        return true;
    }();
    (void)done;
}

// Writes down what the manager reports, for the tests to compare afterwards. A list notice adds to
// both notices and lists, while a crash or a change adds to notices but not to lists, so the two
// vectors share indices only as long as nothing but list notices has come in.
struct RecordingDelegate : SXAudioUnitManagerDelegate {
    std::vector<std::string> notices;
    std::vector<SXAudioUnitManager::Components> lists;
    // Holds a null entry for a crash whose object was not an audio unit, so its size still equals
    // the number of crashes.
    std::vector<std::shared_ptr<AUAudioUnit>> crashedUnits;
    std::vector<std::pair<std::size_t, bool>> added; // index, on the main queue
    std::vector<std::size_t> removed;

    void handleAudioUnitManagerNotification(const SXAudioUnitManager::Notification &notification,
                                            SXAudioUnitManager &) override
    {
        std::visit(
            [&](const auto &c) {
                using C = std::decay_t<decltype(c)>;
                // The branches must be chosen at compile time: each notice type has its own
                // fields, and a plain if would have to compile c.effects for types that lack it.
                if constexpr (std::is_same_v<C, SXAudioUnitManager::EffectsAvailable>) {
                    notices.push_back("effects");
                    lists.push_back(c.effects);
                } else if constexpr (std::is_same_v<C, SXAudioUnitManager::InstrumentsAvailable>) {
                    notices.push_back("instruments");
                    lists.push_back(c.instruments);
                } else if constexpr (std::is_same_v<C, SXAudioUnitManager::MIDIProcessorsAvailable>) {
                    notices.push_back("midiProcessors");
                    lists.push_back(c.midiProcessors);
                } else if constexpr (std::is_same_v<C, SXAudioUnitManager::Crashed>) {
                    notices.push_back("crashed");
                    crashedUnits.push_back(c.audioUnit);
                } else {
                    // Whatever is none of the four types above lands here, so a new notice type
                    // would also be recorded as "changed" until it gets its own branch.
                    notices.push_back("changed");
                }
            },
            notification);
    }
    void audioUnitManagerDidAddEffectAtIndex(SXAudioUnitManager &, std::size_t index) override
    {
        // The queue is asked during the call itself, since afterwards nothing would show where the
        // notice had arrived.
        added.emplace_back(index, DispatchQueue::main().isCurrent());
    }
    void audioUnitManagerDidRemoveEffectAtIndex(SXAudioUnitManager &, std::size_t index) override
    {
        removed.push_back(index);
    }
};

std::vector<std::string> names(const SXAudioUnitManager::Components &components)
{
    // Keeps the order of the components, so a check that the names are sorted is a check of the
    // list itself.
    std::vector<std::string> list;
    for (const auto &c : components) {
        list.push_back(c.name());
    }
    return list;
}

struct UnitHost : sxtest::GraphFixture {
    UnitHost()
    {
        // The members, manager included, are built before this body runs. The recording delegate
        // is not yet assigned, so these registrations leave no notices in it.
        registerTestEffects();
        SXSettings::setEnableLogging(true);
    }
    // This dereferences the manager, so a test that resets it must put another in its place before
    // it ends.
    ~UnitHost() override { manager->setDelegate(nullptr); }

    /// Turns the main loop until the condition holds (at most a few seconds).
    static bool pumpUntil(const std::function<bool()> &condition)
    {
        // The steady clock is not moved by changes to the system time, so the limit holds.
        // Reaching it returns false, which fails the calling test instead of letting it hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            DispatchQueue::runMainUntilIdle();
            // Background work needs time to post its result to the main queue. The pause gives it
            // that time without a busy loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more turn runs whatever was queued on the main queue by the time the condition came
        // true, so the test sees a settled state.
        DispatchQueue::runMainUntilIdle();
        return true;
    }
    std::size_t logged(const std::string &text) const
    {
        // Counts messages, not occurrences: a message that holds the text twice counts once. The
        // text may stand anywhere in the message, and the count runs over everything captured
        // since the fixture was built or the capture last cleared.
        const auto messages = capture.messages();
        return std::size_t(std::count_if(messages.begin(), messages.end(), [&](const std::string &m) {
            return m.find(text) != std::string::npos;
        }));
    }
    /// The effects list as the installed components give it.
    void fillEffects()
    {
        bool done = false;
        // The handler writes to a local by reference, so the wait below has to keep this frame
        // alive until the handler has run.
        manager->requestEffects([&](const SXAudioUnitManager::Components &) { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    std::shared_ptr<AVAudioUnit> created(const std::string &name)
    {
        std::shared_ptr<AVAudioUnit> unit;
        int calls = 0;
        // The main loop is not turned here, so the count below also checks that the handler runs
        // before createEffect returns. It must run exactly once, even when there is no unit to
        // hand over.
        manager->createEffect(name, [&](std::shared_ptr<AVAudioUnit> u) {
            unit = std::move(u);
            ++calls;
        });
        EXPECT_EQ(calls, 1) << name;
        return unit;
    }

    // Declared before the manager, so it is built earlier and destroyed later and also catches
    // what the manager logs at the end of its life.
    LogCapture capture;
    std::shared_ptr<SXAudioUnitManager> manager = SXAudioUnitManager::make();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// MARK: - Lists and notices

TEST_F(UnitHost, ARefreshStoresTheSortedListThenTellsTheDelegateThenTheHandler)
{
    manager->setDelegate(delegate);
    std::vector<std::string> order;
    SXAudioUnitManager::Components handed;
    manager->requestEffects([&](const SXAudioUnitManager::Components &found) {
        // The number of notices is read while the handler runs. A count of 1 proves that the
        // delegate had been told by then; 0 would mean that the handler came first.
        order.push_back("handler after " + std::to_string(delegate->notices.size()) + " notices");
        handed = found;
    });
    EXPECT_TRUE(manager->availableEffects().empty()) << "the request returns at once";
    ASSERT_TRUE(pumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"handler after 1 notices"});
    ASSERT_EQ(delegate->notices, std::vector<std::string>{"effects"});
    EXPECT_EQ(delegate->lists[0], handed);
    EXPECT_EQ(manager->availableEffects(), handed);

    const auto list = names(handed);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_NE(std::find(list.begin(), list.end(), "AUDistortion"), list.end());
    // The sine instrument is installed as well, so its absence shows that the query filters by
    // component type.
    EXPECT_EQ(std::find(list.begin(), list.end(), "AUSineInstrument"), list.end());
    // Equal names keep the registration order.
    const auto same =
        std::find_if(handed.begin(), handed.end(), [](const auto &c) { return c.name() == "Same Name"; });
    ASSERT_NE(same, handed.end());
    EXPECT_EQ(same->audioComponentDescription().componentSubType, fourCharCode("sam1"));
    // Sorting puts equal names side by side, so the next entry must be the second registration. An
    // unstable sort could swap sam1 and sam2.
    EXPECT_EQ((same + 1)->audioComponentDescription().componentSubType, fourCharCode("sam2"));
}

TEST_F(UnitHost, AnEmptyResultStillReachesTheDelegateAndTheHandler)
{
    manager->setDelegate(delegate);
    // The optional separates a handler that has not run from one that was handed an empty list; a
    // plain list would look the same in both cases.
    std::optional<SXAudioUnitManager::Components> handed;
    manager->requestMIDIProcessors([&](const SXAudioUnitManager::Components &found) { handed = found; });
    ASSERT_TRUE(pumpUntil([&] { return handed.has_value(); }));
    EXPECT_TRUE(handed->empty());
    EXPECT_EQ(delegate->notices, std::vector<std::string>{"midiProcessors"});
    EXPECT_TRUE(delegate->lists[0].empty());

    // Without a delegate the list is stored and the handler called all the same.
    manager->setDelegate(nullptr);
    std::optional<SXAudioUnitManager::Components> instruments;
    manager->requestInstruments([&](const SXAudioUnitManager::Components &found) { instruments = found; });
    ASSERT_TRUE(pumpUntil([&] { return instruments.has_value(); }));
    EXPECT_EQ(names(manager->availableInstruments()).front(), "AUSineInstrument");
    // Still the one notice from the first half: the instruments refresh ran with no delegate
    // assigned.
    EXPECT_EQ(delegate->notices.size(), 1u);
}

TEST_F(UnitHost, TheLaterOfTwoRefreshesWins)
{
    std::optional<SXAudioUnitManager::Components> first, second;
    manager->requestEffects([&](const auto &found) { first = found; });
    // Runs on the background queue between the two queries.
    DispatchQueue::global().async(
        [] { AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("late"), "Late Arrival", 1); });
    manager->requestEffects([&](const auto &found) { second = found; });
    // Both handlers must have run before the stored list is looked at. Only the second query is
    // sure to come after the registration, so the contents of the first list are not checked.
    ASSERT_TRUE(pumpUntil([&] { return first && second; }));
    const auto has = [](const SXAudioUnitManager::Components &list) {
        return std::any_of(list.begin(), list.end(),
                           [](const auto &c) { return c.name() == "Late Arrival"; });
    };
    EXPECT_TRUE(has(*second));
    EXPECT_TRUE(has(manager->availableEffects()));
}

TEST_F(UnitHost, EachDelegateAssignmentRegistersAgainAndNoneRemovesAll)
{
    manager->setDelegate(delegate);
    // Assigning the same delegate again is not ignored. One registration of a component then gives
    // two notices and two log lines, as expected below.
    manager->setDelegate(delegate);
    AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("reg1"), "Registered Later", 1);
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(logged("* Audio Units available changed *"), 2u);

    // A single null assignment undoes both registrations, so neither the new component version nor
    // the invalidation adds to the two notices.
    manager->setDelegate(nullptr);
    AUAudioUnit::registerSubclass<TailEffect<0>>(testEffect("reg1"), "Registered Later", 2);
    AUAudioUnit::simulateInstanceInvalidation(nullptr, "nothing");
    EXPECT_EQ(delegate->notices.size(), 2u);
}

TEST_F(UnitHost, AnInvalidatedUnitOrOtherObjectGivesCrashed)
{
    manager->setDelegate(delegate);
    auto unit = AUAudioUnit::make<AUAudioUnit>(testEffect("dead"));
    AUAudioUnit::simulateInstanceInvalidation(unit);
    // An object that is no audio unit still counts as a crash. The delegate gets null in place of
    // the unit, and the log falls back on the notification name and the object's description.
    AUAudioUnit::simulateInstanceInvalidation(std::make_shared<int>(3), "a plain object");
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"crashed", "crashed"}));
    EXPECT_EQ(delegate->crashedUnits, (std::vector<std::shared_ptr<AUAudioUnit>>{unit, nullptr}));
    EXPECT_EQ(logged("* Audio Unit Crashed: " + unit->description()), 1u);
    EXPECT_EQ(logged("* Audio Unit Crashed: " + kAudioComponentInstanceInvalidationNotification +
                     " object: a plain object"),
              1u);
}

TEST_F(UnitHost, NotificationsNeverKeepTheManagerOrTheDelegate)
{
    manager->setDelegate(delegate);
    std::weak_ptr<SXAudioUnitManager> weak = manager;
    // Drops the fixture's own reference. If a notification registration held the manager strongly,
    // the weak pointer would not expire here.
    manager.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(logged("* { SXAudioUnitManager }"), 1u);
    AUAudioUnit::simulateInstanceInvalidation(nullptr, "after");
    EXPECT_TRUE(delegate->notices.empty());

    // A new manager is needed for the second half, and also for the fixture's destructor, which
    // uses it.
    manager = SXAudioUnitManager::make();
    auto shortLived = std::make_shared<RecordingDelegate>();
    manager->setDelegate(shortLived);
    std::weak_ptr<RecordingDelegate> gone = shortLived;
    shortLived.reset();
    EXPECT_TRUE(gone.expired());
    // With the delegate gone but its registration still in place, the notification has to pass
    // without effect, and the manager then reports no delegate.
    AUAudioUnit::simulateInstanceInvalidation(nullptr, "after");
    EXPECT_EQ(manager->delegate(), nullptr);
}

// MARK: - Creation by name

TEST_F(UnitHost, FrameworkEffectsByClassNameOrRegistrationName)
{
    const auto plain = SXAudioUnitManager::createInternalEffect("SXTremolo");
    const auto local = SXAudioUnitManager::createInternalEffect("Local SXTremolo");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(local, nullptr);
    // Each call makes a unit of its own, and both spellings lead to the same component. No list
    // has to be requested first, since the function is static.
    EXPECT_NE(plain, local);
    EXPECT_EQ(plain->audioComponentDescription(), SXTremolo::ComponentDescription);
    EXPECT_EQ(local->audioComponentDescription(), SXTremolo::ComponentDescription);
    // The nodes over system units have no unit of their own to hand over.
    for (const char *name : {"sxtremolo", "SXPeakLimiter", "SXCompressor", "SXLowPassFilter", "SXHighShelfFilter",
                             "Local SXNothing", ""}) {
        // The other entries show that names are case-sensitive, that the "Local " prefix does not
        // make an unknown name valid, and that an empty name gives null as well.
        EXPECT_EQ(SXAudioUnitManager::createInternalEffect(name), nullptr) << name;
    }
}

TEST_F(UnitHost, EveryWrittenRowYieldsAStartedUnit)
{
    for (const char *name : {"SXDecimator", "SXDistortion", "SXBitCrusher", "SXRingModulator", "SXTremolo",
                             "SXDCBlock", "SXToneFilter", "SXToneComplementFilter", "SXTarkelGuitarProcessor",
                             "SXCostelloReverb", "SXBooster", "SXPanner", "SXBandPassButterworthFilter",
                             "SXBandRejectButterworthFilter", "SXEqualizerFilter", "SXFormantFilter",
                             "SXHighPassButterworthFilter", "SXHighShelfParametricEqualizerFilter",
                             "SXKorgLowPassFilter", "SXLowPassButterworthFilter",
                             "SXLowShelfParametricEqualizerFilter", "SXModalResonanceFilter", "SXMoogLadder",
                             "SXPeakingParametricEqualizerFilter", "SXResonantFilter", "SXRolandTB303Filter",
                             "SXStringResonator", "SXThreePoleLowpassFilter", "SXPitchShifter",
                             "SXFerocelCompressor", "SXDynamicRangeCompressor", "SXTanhDistortion", "SXClipper",
                             "SXAutoWah", "SXPhaser", "SXVariableDelay", "SXChowningReverb", "SXCombFilterReverb",
                             "SXFlatFrequencyResponseReverb", "SXZitaReverb", "SXAmplitudeEnvelope", "SXFader"}) {
        // Adds the name to any failure inside the loop, which would otherwise not tell which row
        // broke.
        SCOPED_TRACE(name);
        const auto unit = SXAudioUnitManager::createInternalEffect(name);
        ASSERT_NE(unit, nullptr);
        // Fatal, because the bypass check below goes through this pointer.
        ASSERT_NE(unit->audioUnit(), nullptr);
        EXPECT_EQ(unit->audioComponentDescription().componentType, kAudioUnitType_Effect);
        EXPECT_FALSE(unit->audioUnit()->shouldBypassEffect()) << "started";
        const auto &offered = SXAudioUnitManager::internalAudioUnits();
        EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end());
    }
}

TEST_F(UnitHost, TheOfferedNamesAreTheFiftyThreeSorted)
{
    const auto &offered = SXAudioUnitManager::internalAudioUnits();
    // More names are offered than the 42 created in the test above, so the two lists have to be
    // kept up separately. Adding or dropping an offered name changes this count.
    EXPECT_EQ(offered.size(), 53u);
    EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()));
    EXPECT_EQ(offered.front(), "SXAmplitudeEnvelope");
    EXPECT_EQ(offered.back(), "SXZitaReverb");
}

TEST_F(UnitHost, CreateEffectPrefersAListedComponentThenAFrameworkEffect)
{
    // While the list is empty the request stops there: nothing is created, even though a framework
    // effect of this name exists.
    EXPECT_EQ(created("SXTremolo"), nullptr);
    EXPECT_EQ(logged("You must call requestEffects before using this function. availableEffects is empty"),
              1u);

    fillEffects();
    // Both a listed component and a framework effect answer to this name now. The subtype fktr
    // proves that the listed one won.
    EXPECT_EQ(created("SXTremolo")->audioComponentDescription(), testEffect("fktr"));
    EXPECT_EQ(created("AUDistortion")->name(), "AUDistortion");
    // The test components include no SXBooster, so the search goes on to the framework effects.
    // The unit carries its registration name, with the "Local " prefix.
    EXPECT_EQ(created("SXBooster")->name(), "Local SXBooster");

    // Neither step finds this one: it is not listed, and createInternalEffect gives null for it.
    EXPECT_EQ(created("SXCompressor"), nullptr);
    EXPECT_EQ(logged("Error: Unable to find SXCompressor in availableEffects."), 1u);
}

TEST_F(UnitHost, InstrumentsAndProcessorsByListedNameAndAnUnlistedNameStillAnswers)
{
    bool asked = false;
    std::shared_ptr<AVAudioUnitMIDIInstrument> instrument;
    manager->requestInstruments([&](const auto &) { asked = true; });
    ASSERT_TRUE(pumpUntil([&] { return asked; }));
    int calls = 0;
    manager->createInstrument("AUSineInstrument", [&](std::shared_ptr<AVAudioUnitMIDIInstrument> i) {
        instrument = std::move(i);
        ++calls;
    });
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->name(), "AUSineInstrument");

    // The variable still holds the first instrument, so finding it null afterwards, with the count
    // at 2, shows that the handler ran and was handed nothing.
    manager->createInstrument("No Such Instrument", [&](std::shared_ptr<AVAudioUnitMIDIInstrument> i) {
        instrument = std::move(i);
        ++calls;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(instrument, nullptr);
    EXPECT_EQ(logged("Error: Unable to find No Such Instrument in availableInstruments."), 1u);

    // The outer optional tells whether the handler ran, the inner pointer what it was given. No
    // processor list was requested before this call.
    std::optional<std::shared_ptr<AVAudioUnit>> processor;
    manager->createMIDIProcessor("No Processor", [&](std::shared_ptr<AVAudioUnit> p) { processor = p; });
    ASSERT_TRUE(processor.has_value());
    EXPECT_EQ(*processor, nullptr);
}

TEST_F(UnitHost, StaticCreationHandsBackTheUnitOrNothing)
{
    std::optional<std::shared_ptr<AVAudioUnit>> effect;
    SXAudioUnitManager::createEffectAudioUnit(testEffect("tl05"), [&](auto u) { effect = u; });
    ASSERT_TRUE(effect && *effect);
    std::optional<std::shared_ptr<AVAudioUnitMIDIInstrument>> instrument;
    // The component exists and can be made, but it is an effect. The handler is still called, with
    // null, so a caller waiting for an answer gets one.
    SXAudioUnitManager::createInstrumentAudioUnit(testEffect("tl05"), [&](auto u) { instrument = u; });
    ASSERT_TRUE(instrument.has_value());
    EXPECT_EQ(*instrument, nullptr) << "an effect is no instrument";
    std::optional<std::shared_ptr<AVAudioUnit>> missing;
    SXAudioUnitManager::createMIDIProcessorAudioUnit(testEffect("none"), [&](auto u) { missing = u; });
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, nullptr);
}

TEST(UnitHostStatic, CanLoadInProcessReadsBitFour)
{
    struct Case {
        std::uint32_t flags;
        bool inProcess;
    };
    // Bit four has the value 16. The second case sets all bits but that one and the third sets it
    // alone, so together they show that no other bit has a say.
    for (const Case c : {Case{0, false}, Case{~16u, false}, Case{16, true}, Case{~0u, true}}) {
        AudioComponentDescription d{};
        d.componentFlags = c.flags;
        EXPECT_EQ(SXAudioUnitManager::canLoadInProcess(d), c.inProcess) << c.flags;
    }
}

// MARK: - Insert chain

struct UnitHostChain : UnitHost {
    UnitHostChain()
    {
        // The list comes first, because inserting by name is refused while it is empty.
        fillEffects();
        manager->setInput(input);
        manager->setOutput(output);
    }
    AVAudioNode *feeding(const std::shared_ptr<AVAudioNode> &node) const
    {
        // Looks at input bus 0 only. Null means either that nothing is connected or that the
        // source node no longer exists. The result is a bare pointer that keeps nothing alive,
        // meant for comparison.
        const auto point = engine()->inputConnectionPoint(node, 0);
        return point ? point->node.lock().get() : nullptr;
    }
    std::shared_ptr<sxtest::ToneNode> input = std::make_shared<sxtest::ToneNode>();
    std::shared_ptr<sxtest::PassNode> output = std::make_shared<sxtest::PassNode>();
};

TEST_F(UnitHostChain, TheInputFeedsTheOccupiedSlotsInOrderThenTheOutput)
{
    // Slot 4 is filled before slot 1, so the wiring checked below can only follow the slot index
    // and not the order of insertion.
    manager->insertAudioUnit("Tail Two", 4);
    manager->insertAudioUnit("SXBooster", 1);
    const auto &slots = manager->effectsChain();
    ASSERT_EQ(slots.size(), 6u);
    ASSERT_TRUE(slots[1] && slots[4]);
    EXPECT_EQ(manager->effectsCount(), 2u);
    // The empty slots 0, 2, 3 and 5 are passed over, which leaves input, slot 1, slot 4, output.
    EXPECT_EQ(feeding(slots[1]), input->avAudioUnitOrNode().get());
    EXPECT_EQ(feeding(slots[4]), slots[1].get());
    EXPECT_EQ(feeding(output->avAudioUnitOrNode()), slots[4].get());
    EXPECT_EQ(logged("* Tail Two : Audio Unit created at index 4, version: "), 1u);

    manager->removeEffect(1);
    manager->removeEffect(4);
    EXPECT_EQ(manager->effectsCount(), 0u);
    // With no slot occupied the input is wired straight to the output, so the sound path is never
    // left open.
    EXPECT_EQ(feeding(output->avAudioUnitOrNode()), input->avAudioUnitOrNode().get());
}

TEST_F(UnitHostChain, AddingIsToldOnTheMainQueueAfterTheRewiring)
{
    manager->setDelegate(delegate);
    manager->insertAudioUnit("Tail Half", 0);
    manager->insertAudioUnit("SXPanner", 2);
    // Both insertions have returned, yet the notices are still waiting on the main queue and
    // arrive only when it is run.
    EXPECT_TRUE(delegate->added.empty());
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(delegate->added, (std::vector<std::pair<std::size_t, bool>>{{0, true}, {2, true}}));
}

TEST_F(UnitHostChain, RefusalsLogAndChangeNothing)
{
    manager->setDelegate(delegate);
    // The six slots have the indices 0 to 5, so 6 is the first one out of range.
    manager->insertAudioUnit("SXBooster", 6);
    EXPECT_EQ(logged("6 index is invalid."), 1u);
    manager->insertAudioUnit("SXNothing", 0);
    EXPECT_EQ(logged("Error: Unable to find SXNothing in availableEffects."), 1u);
    manager->removeEffect(9);
    EXPECT_EQ(logged("9 index is invalid."), 1u);
    EXPECT_EQ(manager->effectsCount(), 0u);
    // A new chain must have as many entries as there are slots; one entry for six slots is turned
    // down as a whole.
    manager->setEffectsChain({nullptr});
    EXPECT_EQ(logged("number of newValues doesn't match number of inserts"), 1u);

    auto empty = SXAudioUnitManager::make();
    empty->insertAudioUnit("SXBooster", 0);
    EXPECT_EQ(logged("You must call requestEffects before using this function. availableEffects is empty"),
              1u);
    // A manager made with no slots has no valid index at all. The index is what gets reported,
    // although this manager's effects list is empty too.
    auto none = SXAudioUnitManager::make(0);
    none->insertAudioUnit("SXBooster", 0);
    EXPECT_EQ(logged("0 index is invalid."), 1u);
    // Notices of additions travel over the main queue, so it has to be run before their absence
    // means anything.
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(delegate->added.empty());
    EXPECT_TRUE(delegate->removed.empty());
}

TEST_F(UnitHostChain, RemovingAnEmptySlotOnlyTellsTheDelegate)
{
    manager->setDelegate(delegate);
    const auto nodes = engine()->attachedNodes().size();
    manager->removeEffect(3, false);
    // Unlike additions, removals are recorded without a turn of the main loop.
    EXPECT_EQ(delegate->removed, std::vector<std::size_t>{3});
    EXPECT_EQ(logged("removeEffect: "), 0u);
    EXPECT_EQ(engine()->attachedNodes().size(), nodes);
}

TEST_F(UnitHostChain, ARemovedOrReplacedUnitLeavesTheEngine)
{
    manager->setDelegate(delegate);
    manager->insertAudioUnit("SXBooster", 1);
    // This copy keeps the unit alive after it leaves its slot, so its engine can still be asked
    // for.
    const auto first = manager->effectsChain()[1];
    ASSERT_EQ(first->engine(), engine());
    // Inserting into an occupied slot takes the old unit out of the engine. The delegate gets no
    // removal notice for that: at the end only the explicit removal is recorded.
    manager->insertAudioUnit("Tail Half", 1);
    EXPECT_EQ(first->engine(), nullptr);
    const auto second = manager->effectsChain()[1];
    EXPECT_EQ(feeding(second), input->avAudioUnitOrNode().get());

    manager->removeEffect(1);
    EXPECT_EQ(second->engine(), nullptr);
    EXPECT_EQ(logged("removeEffect: Tail Half"), 1u);
    EXPECT_EQ(delegate->removed, std::vector<std::size_t>{1});
    EXPECT_EQ(feeding(output->avAudioUnitOrNode()), input->avAudioUnitOrNode().get());
}

TEST_F(UnitHostChain, AssigningTheChainRewiresOnceWhenEverySlotHasSettled)
{
    manager->insertAudioUnit("Tail Half", 0);
    manager->insertAudioUnit("Tail Two", 3);
    // Cleared so that the counts below cover the assignment alone and not the two insertions.
    capture.clear();
    // All six slots are assigned, but the expected count is one rewiring, not one per slot. The 2
    // in the next message is the number of occupied slots.
    manager->setEffectsChain(manager->effectsChain());
    EXPECT_EQ(logged(" to connect... chain source format: "), 1u);
    EXPECT_EQ(logged("2 to connect..."), 1u);

    // New entries become fresh units of their components; emptied slots leave the engine.
    auto entries = manager->effectsChain();
    const auto old = entries[3];
    entries[3] = nullptr;
    // The same unit now stands in two entries. Slot 0 keeps it, while slot 5 gets a new unit with
    // the same description, as one node cannot hold two places in the chain.
    entries[5] = entries[0];
    capture.clear();
    manager->setEffectsChain(entries);
    const auto &slots = manager->effectsChain();
    EXPECT_EQ(slots[0], entries[0]);
    ASSERT_NE(slots[5], nullptr);
    EXPECT_NE(slots[5], entries[0]);
    EXPECT_EQ(slots[5]->audioComponentDescription(), testEffect("tl05"));
    EXPECT_EQ(slots[3], nullptr);
    EXPECT_EQ(old->engine(), nullptr);
    EXPECT_EQ(logged(" to connect... chain source format: "), 1u);
    EXPECT_EQ(feeding(output->avAudioUnitOrNode()), slots[5].get());
    EXPECT_EQ(feeding(slots[5]), slots[0].get());
}

TEST_F(UnitHostChain, TailTimeIsTheLongestOfTheOccupiedSlots)
{
    EXPECT_EQ(manager->tailTime(), 0.0);
    manager->insertAudioUnit("Tail Two", 2);
    manager->insertAudioUnit("Tail Half", 5);
    // The maximum of 2.0 and 0.5 is expected; a sum would give 2.5 and the last slot alone 0.5.
    EXPECT_EQ(manager->tailTime(), 2.0);
}

TEST_F(UnitHostChain, AMonoEffectIsNamedAndInsertedAllTheSame)
{
    manager->insertAudioUnit("Mono Effect", 0);
    // The message is a warning and no refusal: the slot is filled all the same.
    EXPECT_EQ(logged("Mono Effect is a Mono effect. Please select a stereo version of it."), 1u);
    EXPECT_NE(manager->effectsChain()[0], nullptr);
}

TEST_F(UnitHostChain, ConnectingNeedsAnInputAndAnOutput)
{
    auto bare = SXAudioUnitManager::make();
    // The input is checked first and ends the attempt, so the missing output is not reported until
    // the next call, which brings an input.
    bare->connectEffects();
    EXPECT_EQ(logged("input is nil"), 1u);
    bare->connectEffects(input);
    EXPECT_EQ(logged("output is nil"), 1u);
    bare->connectEffects(nullptr, output);
    EXPECT_EQ(feeding(output->avAudioUnitOrNode()), input->avAudioUnitOrNode().get());
}

TEST_F(UnitHostChain, DisposingEmptiesTheSlotsAndTwoListsAndStopsListening)
{
    manager->setDelegate(delegate);
    bool done = false;
    manager->requestInstruments([&](const auto &) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The instruments are borrowed to fill the processor list, since no processor is installed. It
    // has to hold something for the test to show that disposing leaves this list as it is.
    manager->setAvailableMIDIProcessors(manager->availableInstruments());
    manager->insertAudioUnit("SXBooster", 2);
    const auto unit = manager->effectsChain()[2];
    manager->dispose();
    EXPECT_EQ(logged("disposing SXAudioUnitManager"), 1u);
    EXPECT_EQ(unit->engine(), nullptr);
    EXPECT_TRUE(manager->effectsChain().empty());
    EXPECT_TRUE(manager->availableEffects().empty());
    EXPECT_TRUE(manager->availableInstruments().empty());
    EXPECT_FALSE(manager->availableMIDIProcessors().empty());
    EXPECT_EQ(manager->input(), nullptr);
    EXPECT_EQ(manager->delegate(), nullptr);
    manager->insertAudioUnit("SXBooster", 6);
    // Disposing removes the slots themselves, not just their units, so even index 0 is out of
    // range from then on.
    manager->removeEffect(0);
    EXPECT_EQ(logged("6 index is invalid."), 1u);
    EXPECT_EQ(logged("0 index is invalid."), 1u);
    AUAudioUnit::simulateInstanceInvalidation(nullptr, "after");
    // Only crashes are counted, because the refresh before disposing has left its own notice in
    // the record.
    EXPECT_EQ(std::count(delegate->notices.begin(), delegate->notices.end(), "crashed"), 0);
}

TEST_F(UnitHostChain, AUnitMadeForASlotThatVanishedIsNotKept)
{
    std::weak_ptr<AVAudioUnit> made;
    // The registry keeps the closure beyond this test, so it must not own the manager. Once the
    // manager is gone the lock fails and the closure simply makes a unit.
    std::weak_ptr<SXAudioUnitManager> weak = manager;
    AUAudioUnit::registerSubclass(
        [weak](const AudioComponentDescription &d,
               AudioComponentInstantiationOptions o) -> std::shared_ptr<AUAudioUnit> {
            if (auto m = weak.lock()) {
                m->dispose(); // while the unit is being made
            }
            return AUAudioUnit::make<TailEffect<0>>(d, o);
        },
        testEffect("disp"), "Disposer", 1);
    // The fixture filled the list before this component was registered, so it must be refreshed
    // before the name can be found.
    fillEffects();
    manager->setDelegate(delegate);
    manager->insertAudioUnit("Disposer", 1);
    // The slot was there when the insertion began and gone when the unit arrived. The index must
    // be checked again at that point, or the unit would be stored past the end of an empty chain.
    EXPECT_TRUE(manager->effectsChain().empty());
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(delegate->added.empty());
}

TEST_F(UnitHostChain, AToneFilterMadeByNameFiltersTheChainAsItsMathsSays)
{
    const double rate = SXSettings::sampleRate();
    auto sine = std::make_shared<sxtest::SineNode>(5000.0, 0.5);
    manager->setInput(sine);
    manager->insertAudioUnit("SXToneFilter", 2);
    // The manager wires the chain only as far as its output node; the step from there to the
    // engine's own output is up to the test.
    engine()->connect(output->avAudioUnitOrNode(), engine()->outputNode(), SXSettings::audioFormat());
    startOffline(512);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    std::vector<float> sound;
    // Forty blocks of 512 give 20480 frames, of which only the first channel is kept.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        sound.insert(sound.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
    }
    // One pole at the half-power point 1 kHz: y = (1 − c)·x + c·y[−1].
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * 1000.0 / rate);
    // Of the two roots of c² − 2bc + 1 = 0 this is the one below 1, which keeps the filter stable.
    // At 44.1 kHz, for example, b is about 1.0101 and c about 0.867.
    const double c = b - std::sqrt(b * b - 1.0);
    const double w = 2.0 * std::numbers::pi * 5000.0 / rate;
    // The magnitude of the filter's response at the sine's frequency. With the 44.1 kHz example it
    // is about 0.20, so the sine of amplitude 0.5 should come out near 0.10.
    const double gain = (1.0 - c) / std::sqrt(1.0 - 2.0 * c * std::cos(w) + c * c);
    // Leaves out the first 4096 frames, where the filter is still settling, and measures the
    // remaining 16384.
    const std::span<const float> steady(sound.data() + 4096, sound.size() - 4096);
    EXPECT_NEAR(sxtest::magnitudeAt(steady, 5000.0, rate), 0.5 * gain, 0.01 * 0.5 * gain);
    // Makes sure that the expected value is a clear reduction, so an unfiltered sine could not
    // pass the check above.
    EXPECT_LT(gain, 0.35);
}

} // namespace
