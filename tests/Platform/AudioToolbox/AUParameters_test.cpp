/*
 * Builds a small parameter tree, a gain at the top and a cutoff inside a filter group, and checks
 * lookup, callbacks and observers on it. A write goes to the implementor's observer and to the
 * token observers of the parameter's ancestors. A read asks the nearest provider up the tree and
 * falls back to the stored value if there is none. The cutoff sits one level deeper than the gain,
 * so inheritance through the group can be told from inheritance from the tree.
 */
#include "Platform/AudioToolbox/AUParameters.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct TreeFixture : ::testing::Test {
    std::shared_ptr<AUParameter> gain =
        AUParameterTree::createParameter("gain", "Gain", 3, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain);
    std::shared_ptr<AUParameter> cutoff = AUParameterTree::createParameter(
        "cutoff", "Cutoff", 7, 20.0f, 20000.0f, AudioUnitParameterUnit::Hertz);
    // Members are built in the order they are declared, so the cutoff must stand before its group
    // and the group before the tree.
    std::shared_ptr<AUParameterGroup> filter = AUParameterTree::createGroup("filter", "Filter", {cutoff});
    std::shared_ptr<AUParameterTree> tree = AUParameterTree::createTree({gain, filter});
};

TEST_F(TreeFixture, LooksParametersUpByIdentifierAndAddress)
{
    EXPECT_EQ(tree->valueForKey("gain"), gain);
    EXPECT_EQ(tree->valueForKey("cutoff"), nullptr) << "a key names a child of the tree";
    EXPECT_EQ(tree->valueForKeyPath("filter.cutoff"), cutoff);
    EXPECT_EQ(cutoff->keyPath(), "filter.cutoff");
    EXPECT_EQ(tree->parameterWithAddress(7), cutoff);
    EXPECT_EQ(tree->parameterWithAddress(99), nullptr);
    EXPECT_EQ(tree->allParameters().size(), 2u);
}

TEST_F(TreeFixture, ImplementorCallbacksAreInheritedFromTheTree)
{
    std::vector<std::pair<AUParameterAddress, AUValue>> seen;
    tree->setImplementorValueObserver([&](AUParameter &p, AUValue v) { seen.emplace_back(p.address(), v); });
    // The answer depends on the address alone: 7 gives 700 and 3 gives 300, whatever was set
    // before. Reads that bypass the provider would show up as 440 or 5.
    tree->setImplementorValueProvider([](AUParameter &p) { return AUValue(p.address()) * 100.0f; });
    tree->setImplementorStringFromValueCallback([](AUParameter &p, std::optional<AUValue> v) {
        return p.identifier() + ":" + std::to_string(int(v.value_or(p.value())));
    });

    cutoff->setValue(440.0f);
    gain->setValue(5.0f); // beyond the published maximum: not clamped
    EXPECT_EQ(seen, (std::vector<std::pair<AUParameterAddress, AUValue>>{{7, 440.0f}, {3, 5.0f}}));
    EXPECT_EQ(cutoff->value(), 700.0f) << "the provider answers reads";
    EXPECT_EQ(gain->stringFromValue(1.0f), "gain:1");
    // With no value passed, the callback falls back to p.value(), which the provider answers with
    // 3 × 100.
    EXPECT_EQ(gain->stringFromValue(), "gain:300");

    filter->setImplementorValueProvider([](AUParameter &) { return -1.0f; });
    EXPECT_EQ(cutoff->value(), -1.0f) << "the nearest ancestor's callback wins";
}

TEST_F(TreeFixture, ObserversWithTokens)
{
    std::vector<AUValue> treeSeen;
    std::vector<AUValue> groupSeen;
    const auto treeToken =
        tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue v) { treeSeen.push_back(v); });
    const auto groupToken = filter->tokenByAddingParameterObserver(
        [&](AUParameterAddress, AUValue v) { groupSeen.push_back(v); });
    cutoff->setValue(1.0f);
    // The group's token names the group's observer as the originator, so 2 reaches the tree's
    // observer only.
    cutoff->setValue(2.0f, groupToken); // the originator is not told of its own change
    tree->removeParameterObserver(treeToken);
    // The tree's observer is gone by now, so 3 reaches the group's observer only.
    cutoff->setValue(3.0f);
    EXPECT_EQ(treeSeen, (std::vector<AUValue>{1.0f, 2.0f}));
    EXPECT_EQ(groupSeen, (std::vector<AUValue>{1.0f, 3.0f}));
    EXPECT_EQ(cutoff->value(), 3.0f) << "without a provider the last value set is read back";
}

TEST(AUParameter, DefaultTextShowsValueStringsOrTheNumber)
{
    auto mode = AUParameterTree::createParameter("mode", "Mode", 0, 0, 1, AudioUnitParameterUnit::Indexed,
                                                 std::nullopt, 0, {"off", "on"});
    EXPECT_EQ(mode->stringFromValue(1.0f), "on");
    // The value strings cover indexes 0 and 1. Anything outside them is shown as a number with one
    // decimal instead of being clamped to a string.
    EXPECT_EQ(mode->stringFromValue(4.0f), "4.0");
    EXPECT_EQ(mode->stringFromValue(-1.0f), "-1.0");
}

} // namespace
