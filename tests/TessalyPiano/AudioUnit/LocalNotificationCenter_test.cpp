/*
 * Checks that the piano's notification centre is a single shared object, separate from the
 * process-wide default one. Both centres get an observer for the same name, and call counts show
 * which of them a post reached.
 */
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LocalNotificationCenter, OneInstanceAndOneCentre)
{
    LocalNotificationCenter &first = LocalNotificationCenter::shared();
    LocalNotificationCenter &second = LocalNotificationCenter::shared();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first.center, &second.center);
    EXPECT_NE(&first.center, &NotificationCenter::defaultCenter());
}

TEST(LocalNotificationCenter, KeptApartFromTheDefaultCentre)
{
    NotificationCenter &local = LocalNotificationCenter::shared().center;
    NotificationCenter &process = NotificationCenter::defaultCenter();
    int localCalls = 0;
    int processCalls = 0;
    PropertyList::Dictionary received;
    const auto localToken =
        local.addObserver(TessalyPianoNotification::presetLoaded, nullptr, [&](const Notification &n) {
            ++localCalls;
            received = n.userInfo;
        });
    const auto processToken = process.addObserver(TessalyPianoNotification::presetLoaded, nullptr,
                                                  [&](const Notification &) { ++processCalls; });

    // Posting to each centre in turn tests the separation in both directions: the counts go from 0
    // and 1 to 1 and 1.
    process.post(TessalyPianoNotification::presetLoaded);
    EXPECT_EQ(localCalls, 0);
    EXPECT_EQ(processCalls, 1);

    local.post(TessalyPianoNotification::presetLoaded, nullptr, {{"key", PropertyList(int64_t(60))}});
    EXPECT_EQ(localCalls, 1) << "posts are delivered synchronously";
    EXPECT_EQ(processCalls, 1);
    EXPECT_EQ(received.at("key"), PropertyList(int64_t(60)));

    // Both centres outlive this test and the callbacks refer to its local variables, so neither
    // observer may stay registered.
    local.removeObserver(localToken);
    process.removeObserver(processToken);
}

} // namespace
