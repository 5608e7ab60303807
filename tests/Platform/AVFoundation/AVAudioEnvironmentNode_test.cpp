// The environment node's placement model: gains by the listener's position.

#include "Platform/AVFoundation/AVAudioEnvironmentNode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The gains fall with the distance between the listener and a source at the origin, and shift to
// the side the source lies on.
TEST(AVAudioEnvironmentNode, GainsFollowTheSourceAroundTheListener)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        AVAudio3DPoint listener;
        float left, right;
    };
    // With the listener at x = -2 the source lies to the right at distance 2, so right is 1/2 and
    // left 0. Three units straight behind or ahead gives 0.70711 / 3 = 0.23570 each. Distances
    // under 1 add no gain, NaN counts as the centre, and infinity is silent.
    for (const Case c : {Case{{0, 0, 0}, 0.70711f, 0.70711f}, Case{{-2, 0, 0}, 0.0f, 0.5f},
                         Case{{2, 0, 0}, 0.5f, 0.0f}, Case{{0, 0, 3}, 0.23570f, 0.23570f},
                         Case{{0, 0.5f, 0}, 0.70711f, 0.70711f}, Case{{nan, 0, 0}, 0.70711f, 0.70711f},
                         Case{{inf, 0, 0}, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.listener.x << " " << c.listener.y << " " << c.listener.z);
        float left = -1.0f, right = -1.0f;
        AVAudioEnvironmentNode::gains(c.listener, left, right);
        EXPECT_NEAR(left, c.left, 1e-5);
        EXPECT_NEAR(right, c.right, 1e-5);
    }
}

TEST(AVAudioEnvironmentNode, KeepsTheListenerPositionItIsGiven)
{
    AVAudioEnvironmentNode node;
    EXPECT_EQ(node.listenerPosition(), (AVAudio3DPoint{0, 0, 0}));
    node.setListenerPosition({1, -2, 3});
    EXPECT_EQ(node.listenerPosition(), (AVAudio3DPoint{1, -2, 3}));
}

} // namespace
