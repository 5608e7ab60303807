/*
 * Drives the static SXManager through wiring of the output, start, stop, automatic restart and
 * shutdown, and checks the engine graph, posted notifications, session calls and log text that
 * result. The manager, settings, session and notification center are shared by the whole process,
 * so tests clear recorded calls, remove observers and withdraw failure hooks as they go. Restart
 * tests share one path: startThenLoseTheEngine() leaves a stopped engine that the manager still
 * wants running, a notification or direct call asks for the restart, and postsOf() counts the
 * announcements.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/SXTry.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXPeriodicFunction.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <thread>

using sxtest::GraphFixture;
using sxtest::PassNode;
using sxtest::ToneNode;

namespace {

struct Manager : GraphFixture {
    // Counts the notifications called name that arrive while action runs. The observer is gone
    // once action returns, so work queued on the main queue must be drained inside action to be
    // counted. The handler captures a local by reference, which is why it may not outlive this
    // call.
    int postsOf(const std::string &name, const std::function<void()> &action)
    {
        int posts = 0;
        auto token = NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                                     [&](const Notification &) { ++posts; });
        action();
        NotificationCenter::defaultCenter().removeObserver(token);
        return posts;
    }
    // Started in manual mode, so no device renders in the background; then knocked over.
    void startThenLoseTheEngine()
    {
        SXSettings::setDisableAVAudioSessionCategoryManagement(true);
        SXManager::setOutput(std::make_shared<ToneNode>());
        // AVAudioEngine takes a new rendering mode only while stopped, so this comes before
        // start(), and callers that loop have to stop the engine first.
        engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, SXSettings::audioFormat(),
                                            512);
        SXManager::start();
        // Stops the engine behind the manager's back: shouldBeRunning() stays true, which is the
        // state a restart requires. SXManager::stop() would clear it.
        engine()->stop();
    }
    static Notification configurationChange(std::shared_ptr<void> engine)
    {
        return {AVAudioEngineConfigurationChangeNotification, std::move(engine), {{"reason", std::string("test")}}};
    }
};

TEST_F(Manager, FinalMixerIsTheOutputMixerOrOneFedByTheOutput)
{
    // The connection point holds its node weakly, hence lock(). An output node with nothing
    // connected yields no point and so false.
    const auto feedsOutput = [&](const std::shared_ptr<SXMixer> &mixer) {
        const auto point = engine()->inputConnectionPoint(engine()->outputNode(), 0);
        return point && point->node.lock() == mixer->avAudioNode();
    };

    auto mixer = std::make_shared<SXMixer>();
    SXManager::setOutput(mixer);
    EXPECT_EQ(SXManager::finalMixer(), mixer);
    EXPECT_TRUE(feedsOutput(mixer));

    // A node that is not a mixer gets a mixer put between it and the engine's output.
    auto node = std::make_shared<PassNode>();
    SXManager::setOutput(node);
    const auto inserted = SXManager::finalMixer();
    ASSERT_TRUE(inserted);
    EXPECT_NE(inserted, mixer);
    EXPECT_TRUE(feedsOutput(inserted));
    EXPECT_EQ(destinations(node), std::vector<AVAudioNode *>{inserted->avAudioNode().get()});
    EXPECT_EQ(mixer->avAudioNode()->engine(), engine()); // the replaced final mixer stays attached

    // Clearing the output still leaves a mixer wired to the engine's output, with nothing on its
    // bus 0.
    SXManager::setOutput(nullptr);
    const auto empty = SXManager::finalMixer();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(feedsOutput(empty));
    EXPECT_FALSE(engine()->inputConnectionPoint(empty->avAudioNode(), 0));
}

TEST_F(Manager, WaitingNodesJoinTheFirstFinalMixerInOrder)
{
    auto a = std::make_shared<PassNode>(), b = std::make_shared<PassNode>();
    SXManager::setInternalConnections({a, b});
    // Without a final mixer the two nodes keep waiting; the next setOutput() makes one and empties
    // the list into it.
    SXManager::setFinalMixer(nullptr);
    EXPECT_EQ(SXManager::internalConnections().size(), 2u);
    SXManager::setOutput(std::make_shared<ToneNode>());
    EXPECT_TRUE(SXManager::internalConnections().empty());
    // The output took bus 0 before the waiting nodes were connected.
    EXPECT_EQ(a->connectionPoints().at(0).bus, 1);
    EXPECT_EQ(b->connectionPoints().at(0).bus, 2);
}

TEST_F(Manager, OutputAssignmentSetsTheSessionCategoryUnlessDisabled)
{
    for (const bool disabled : {false, true}) {
        // Without this the category call of the first pass would still be listed in the second,
        // where none is expected.
        AVAudioSession::sharedInstance().clearCalls();
        SXSettings::setDisableAVAudioSessionCategoryManagement(disabled);
        SXManager::setOutput(std::make_shared<PassNode>());
        const auto operations = AVAudioSession::sharedInstance().operations();
        const bool setCategory = std::find(operations.begin(), operations.end(),
                                           AVAudioSession::Operation::setCategory) != operations.end();
        EXPECT_EQ(setCategory, !disabled);
    }
}

TEST_F(Manager, ToneArrivesSampleExactThroughTwoMixersOffline)
{
    auto tone = std::make_shared<ToneNode>();
    auto inner = std::make_shared<SXMixer>(), outer = std::make_shared<SXMixer>();
    tone >> inner >> outer;
    SXManager::setOutput(outer);
    startOffline(256);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 256);
    for (int cycle = 0; cycle < 4; ++cycle) {
        // Read before rendering, because a render moves the sample time on. Frame i of this cycle
        // is sample start + i of the tone: if a cycle starts at 256, its frame 3 must equal
        // toneSample(259, c). The exact comparison leaves no room for a gain or a dropped block.
        const AVAudioFramePosition start = engine()->manualRenderingSampleTime();
        ASSERT_EQ(engine()->renderOffline(256, *buffer), AVAudioEngineManualRenderingStatus::success);
        for (std::uint32_t c = 0; c < 2; ++c) {
            for (AVAudioFrameCount i = 0; i < 256; ++i) {
                ASSERT_EQ(buffer->floatChannelData()[c][i], sxtest::toneSample(start + i, c)) << c << " " << i;
            }
        }
    }
}

TEST_F(Manager, StartWithoutOutputLogsAndGoesOn)
{
    SXSettings::setNotificationsEnabled(true);
    LogCapture capture;
    // start() without arguments only warns when there is no output; the overload taking periodic
    // functions refuses instead, as PeriodicFunctionsJoinTheFinalMixerBeforeTheStart shows.
    const int started = postsOf(SXManager::SXEngineStarted, [] { SXManager::start(); });
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(SXManager::shouldBeRunning());
    EXPECT_TRUE(engine()->isRunning());
    const auto messages = capture.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("No output node has been set yet, no processing will happen."), std::string::npos);
    const auto operations = AVAudioSession::sharedInstance().operations();
    EXPECT_NE(std::find(operations.begin(), operations.end(), AVAudioSession::Operation::setActive),
              operations.end());
}

TEST_F(Manager, FailedStartIsThrownAndLeavesTheManagerStopped)
{
    engine()->setStartFailure([] { NSException::raise(NSInternalInconsistencyException, "no device"); });
    try {
        SXManager::start();
        FAIL() << "no error";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), 0); // the guard's error for a raised exception
    }
    EXPECT_FALSE(SXManager::shouldBeRunning());
}

TEST_F(Manager, StopClearsTheRunStateAndDeactivatesTheSessionUnlessDisabled)
{
    for (const bool keepActive : {false, true}) {
        SXSettings::setDisableAudioSessionDeactivationOnStop(keepActive);
        SXManager::start();
        // Drops the calls made by start(), so what is listed afterwards comes from stop():
        // something when deactivation is allowed, nothing when the session is kept active.
        AVAudioSession::sharedInstance().clearCalls();
        SXManager::stop();
        EXPECT_FALSE(SXManager::shouldBeRunning());
        EXPECT_FALSE(engine()->isRunning());
        EXPECT_EQ(AVAudioSession::sharedInstance().operations().empty(), keepActive);
    }
}

TEST_F(Manager, TwoStartsLeaveOneObserverRegistration)
{
    startThenLoseTheEngine();
    SXManager::start();
    engine()->stop();
    // Every restart attempt fails, so a second registration would try again.
    int attempts = 0;
    engine()->setStartFailure([&] {
        ++attempts;
        NSException::raise(NSInternalInconsistencyException, "still gone");
    });
    // One registration gives one attempt for each of the two posts, 2 in all; a doubled one would
    // give 4.
    NotificationCenter::defaultCenter().post(configurationChange(engine()));
    NotificationCenter::defaultCenter().post(AVAudioSessionRouteChangeNotification);
    EXPECT_EQ(attempts, 2);
    // The hook writes to a local of this test, so it is withdrawn before that goes out of scope.
    engine()->setStartFailure(nullptr);
}

TEST_F(Manager, ConfigurationChangeOfAnotherEngineIsIgnored)
{
    SXSettings::setNotificationsEnabled(true);
    startThenLoseTheEngine();
    const int restarts = postsOf(SXManager::SXEngineRestartedAfterConfigurationChange, [&] {
        // The same setup with the manager's own engine does restart in the tests below, so the
        // foreign sender is what holds it back.
        NotificationCenter::defaultCenter().post(configurationChange(AVAudioEngine::make()));
    });
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(engine()->isRunning());
}

TEST_F(Manager, RestartsPassTheUserInfoOn)
{
    SXSettings::setNotificationsEnabled(true);
    startThenLoseTheEngine();
    PropertyList::Dictionary received;
    auto token = NotificationCenter::defaultCenter().addObserver(
        SXManager::SXEngineRestartedAfterConfigurationChange, nullptr,
        [&](const Notification &n) { received = n.userInfo; });
    // Called directly, without a post; on this thread the restart finishes before the call
    // returns, so the observer can be removed at once.
    SXManager::restartEngineAfterConfigurationChange(configurationChange(engine()));
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(received, configurationChange(engine()).userInfo);
}

TEST_F(Manager, RestartsAreGatedByTheirFlagTheApplicationStateAndTheRunState)
{
    SXSettings::setNotificationsEnabled(true);
    const bool background = SXSettings::appSupportsBackgroundAudio();
    const struct {
        bool handling;
        bool active;
        bool shouldBeRunning;
    } cases[] = {{true, true, true},  {false, true, true},  {true, false, true}, {true, true, false},
                 {false, false, false}, {true, false, false}};
    for (const bool routeChange : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "route " << routeChange << " handling " << c.handling << " active "
                                            << c.active << " shouldBeRunning " << c.shouldBeRunning);
            startThenLoseTheEngine();
            // Switches off only the flag that belongs to the notification under test. With
            // routeChange true and handling false, route handling is off while category handling
            // stays on, so a restart that looked at the wrong flag would show up as a post.
            SXSettings::setEnableRouteChangeHandling(!routeChange || c.handling);
            SXSettings::setEnableCategoryChangeHandling(routeChange || c.handling);
            UIApplication::shared().setApplicationState(c.active ? UIApplicationState::active
                                                                 : UIApplicationState::background);
            // Set after startThenLoseTheEngine(), whose start() turns the run state on.
            SXManager::setShouldBeRunning(c.shouldBeRunning);
            const auto name = routeChange ? SXManager::SXEngineRestartedAfterRouteChange
                                          : SXManager::SXEngineRestartedAfterConfigurationChange;
            const int restarts = postsOf(name, [&] {
                if (routeChange) {
                    NotificationCenter::defaultCenter().post(AVAudioSessionRouteChangeNotification);
                } else {
                    NotificationCenter::defaultCenter().post(configurationChange(engine()));
                }
            });
            // All three must hold, with background audio able to stand in for an active app. For
            // {true, false, true} the result is thus the value of background; for {true, true,
            // false} it is 0 whatever the app supports.
            const bool expected = c.handling && (c.active || background) && c.shouldBeRunning;
            EXPECT_EQ(restarts, expected ? 1 : 0);
            EXPECT_EQ(engine()->isRunning(), expected);
            EXPECT_EQ(SXManager::shouldBeRunning(), c.shouldBeRunning); // restarts never change it
            engine()->stop();
        }
    }
}

TEST_F(Manager, RaisedExceptionInARestartIsLoggedAndKeptOnTheMainQueue)
{
    SXSettings::setNotificationsEnabled(true);
    for (const bool routeChange : {true, false}) {
        startThenLoseTheEngine();
        engine()->setStartFailure([] { NSException::raise(NSInternalInconsistencyException, "device gone"); });
        LogCapture capture;
        int posts = 0;
        // A restart has no caller to report to when it comes from a notification, so the failure
        // ends in the log: no exception, no post, one message.
        EXPECT_NO_THROW(posts = postsOf(routeChange ? SXManager::SXEngineRestartedAfterRouteChange
                                                    : SXManager::SXEngineRestartedAfterConfigurationChange,
                                        [&] {
                                            if (routeChange) {
                                                SXManager::restartEngineAfterRouteChange(
                                                    {AVAudioSessionRouteChangeNotification, nullptr, {}});
                                            } else {
                                                SXManager::restartEngineAfterConfigurationChange(
                                                    configurationChange(engine()));
                                            }
                                        }));
        EXPECT_EQ(posts, 0);
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(routeChange ? "error restarting engine after route change"
                                               : "error restarting engine after configuration change"),
                  std::string::npos);
        engine()->setStartFailure(nullptr);
    }
}

TEST_F(Manager, RestartFromAnotherThreadRunsOnTheMainQueue)
{
    SXSettings::setNotificationsEnabled(true);
    startThenLoseTheEngine();
    const int restarts = postsOf(SXManager::SXEngineRestartedAfterConfigurationChange, [&] {
        // Joining first shows that the restart is left to the main queue and not run on the
        // calling thread. The drain below happens inside the counted action, or postsOf() would
        // miss the post.
        std::thread([&] { SXManager::restartEngineAfterConfigurationChange(configurationChange(engine())); }).join();
        EXPECT_FALSE(engine()->isRunning()); // queued, not yet run
        DispatchQueue::runMainUntilIdle();
    });
    EXPECT_EQ(restarts, 1);
}

TEST_F(Manager, ShutdownLeavesANewEngineWithAnEmptyFinalMixer)
{
    SXManager::setOutput(std::make_shared<ToneNode>());
    startOffline();
    SXManager::setShouldBeRunning(true);
    // Keeps the old engine alive past the shutdown, so that its state can be checked and it can be
    // stopped at the end.
    const auto old = engine();
    SXManager::shutdown();
    EXPECT_NE(engine(), old);
    EXPECT_TRUE(old->isRunning()); // dropped, not stopped
    EXPECT_FALSE(SXManager::output());
    EXPECT_FALSE(SXManager::shouldBeRunning());
    const auto mixer = SXManager::finalMixer();
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->avAudioNode()->engine(), engine());
    EXPECT_FALSE(engine()->inputConnectionPoint(mixer->avAudioNode(), 0));
    old->stop();
}

TEST_F(Manager, PeriodicFunctionsJoinTheFinalMixerBeforeTheStart)
{
    LogCapture capture;
    auto early = SXPeriodicFunction::make(1.0, {});
    // No output is set, so the call logs and returns with the engine stopped and early left
    // unconnected.
    SXManager::start({early});
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_TRUE(early->connectionPoints().empty());
    EXPECT_NE(capture.messages().at(0).find("No output has been assigned yet."), std::string::npos);

    SXManager::setOutput(std::make_shared<ToneNode>());
    auto a = SXPeriodicFunction::make(1.0, {}), b = SXPeriodicFunction::make(1.0, {});
    // The tone holds bus 0 of the inserted mixer, so the functions take 1 and 2 in list order.
    SXManager::start({a, b});
    EXPECT_TRUE(engine()->isRunning());
    EXPECT_EQ(a->connectionPoints().at(0).bus, 1);
    EXPECT_EQ(b->connectionPoints().at(0).bus, 2);

    SXManager::disconnectAllInputs();
    EXPECT_FALSE(engine()->inputConnectionPoint(SXManager::finalMixer()->avAudioNode(), 0));
}

TEST_F(Manager, SharedMembersAreCreatedOnce)
{
    EXPECT_EQ(SXManager::midi(), SXManager::midi());
    EXPECT_EQ(SXManager::format(), SXSettings::audioFormat());
    EXPECT_EQ(SXManager::SXEngineStarted, "io.sonorix.engineStarted");
    SXSettings::setAudioInputEnabled(true);
    const auto engine = SXManager::engine();
    EXPECT_NE(std::find(engine->attachedNodes().begin(), engine->attachedNodes().end(), engine->inputNode()),
              engine->attachedNodes().end());
}

} // namespace
