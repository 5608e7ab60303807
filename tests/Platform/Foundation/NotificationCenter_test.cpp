/*
 * Posts notifications and checks which observers hear them, in what order and when. Two tests use
 * a center of their own; the third uses the shared default center, so it has to take its observer
 * out again. Observers report through captured locals, which are gone once the test body returns.
 */
#include "ManualClock.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversByNameAndObjectFilter)
{
    NotificationCenter center;
    auto engine = std::make_shared<int>(1), other = std::make_shared<int>(2);
    std::vector<std::string> got;
    // A null object matches both route posts below, while the next observer hears only the post
    // whose object is engine. Calls come in the order of registration, and got records that order.
    auto any = center.addObserver("AudioRouteChange", nullptr, [&](const Notification &n) {
        got.push_back("any:" + *n.userInfo.at("reason").string());
    });
    center.addObserver("AudioRouteChange", engine.get(), [&](const Notification &n) {
        EXPECT_EQ(n.object, engine);
        got.push_back("engine");
    });
    center.addObserver("", nullptr, [&](const Notification &n) { got.push_back("all:" + n.name); });

    center.post("AudioRouteChange", engine, {{"reason", "new device"}});
    center.post("AudioRouteChange", other, {{"reason", "old device"}});
    center.post("PresetLoaded");
    EXPECT_EQ(got, (std::vector<std::string>{"any:new device", "engine", "all:AudioRouteChange",
                                             "any:old device", "all:AudioRouteChange", "all:PresetLoaded"}));
}

TEST(NotificationCenter, RemovedObserversHearNothingEvenMidDelivery)
{
    NotificationCenter center;
    int owner = 0;
    int first = 0, second = 0, third = 0;
    // Declared ahead of the first observer because that block captures it by reference; it gets
    // its value when the second observer is added, still before the post.
    NotificationCenter::ObserverToken secondToken;
    center.addObserver(&owner, "n", nullptr, [&](const Notification &) {
        ++first;
        center.removeObserver(secondToken); // removed before its turn in this delivery
    });
    secondToken = center.addObserver("n", nullptr, [&](const Notification &) { ++second; });
    center.addObserver(&owner, "m", nullptr, [&](const Notification &) { ++third; });
    center.post("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Removing by owner and name leaves the same owner's "m" observer in place; removing by owner
    // alone takes that one too.
    center.removeObserver(&owner, "n");
    center.post("n");
    center.post("m");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 1);
    center.removeObserver(&owner);
    center.post("m");
    EXPECT_EQ(third, 1);
}

TEST(NotificationCenter, ObserverWithAQueueHearsWhenThatQueueRuns)
{
    ManualClock clock;
    int heard = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        "MIDIController", nullptr,
        [&](const Notification &n) { heard += int(*n.userInfo.at("value").integer()); },
        &DispatchQueue::main());
    // The queue argument defers the block: heard is still 0 after the post and becomes 5 once the
    // main queue is run.
    NotificationCenter::defaultCenter().post("MIDIController", nullptr, {{"value", 5}});
    EXPECT_EQ(heard, 0);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(heard, 5);
    NotificationCenter::defaultCenter().removeObserver(token);
}
