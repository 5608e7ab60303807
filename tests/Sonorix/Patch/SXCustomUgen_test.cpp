// Custom words: the host's callback reached through "fe", one duplicate per step.

#include "Sonorix/Patch/SXCustomUgen.hpp"
#include "tests/Sonorix/Patch/PatchFixture.hpp"

#include <gtest/gtest.h>

namespace {

using patchtest::Interpreter;
using Numbers = std::vector<float>;

/// Pops a number, counts its calls in its user data, pushes the number plus the count.
std::shared_ptr<SXCustomUgen> counter()
{
    // The count lives inside the std::any as an int, so the cast to a reference changes it in
    // place; a cast by value would raise a copy and leave the data at 0.
    return SXCustomUgen::make("counter", "f", std::any(0), [](SXCustomUgen &, SXPatchStack &stack, std::any &data) {
        auto &count = std::any_cast<int &>(data);
        ++count;
        // The pop has to come first, so the result replaces its argument: with a count of 1, 10
        // becomes 11.
        stack.pushFloat(stack.popFloat() + float(count));
    });
}

void registerUgen(Interpreter &in, const std::shared_ptr<SXCustomUgen> &ugen)
{
    // The interpreter gets a bare pointer that holds no share. The tests therefore create the word
    // before the Interpreter, so that it is destroyed after it.
    patcher_ftmap_add_function(in.pd(), ugen->name(), &SXCustomUgen::ugenFunction, ugen.get());
}

TEST(SXCustomUgen, EachStepComputesWithItsOwnDuplicate)
{
    const auto ugen = counter();
    Interpreter in;
    registerUgen(in, ugen);
    // The word appears twice in one program, so two steps count separately. With a shared count
    // the init pass would give 11 and 12 instead of 11 twice.
    ASSERT_EQ(in.parse("10 _counter fe 10 _counter fe"), PATCH_OK);
    EXPECT_EQ(in.numbers(), (Numbers{10, 10})); // create mode leaves the stack as it was
    in.clearStack();
    in.init();
    EXPECT_EQ(in.numbers(), (Numbers{11, 11}));
    in.clearStack();
    in.compute();
    // The stack isn't cleared between the two passes, so both leave their numbers: 12 and 12 at
    // count 2, then 13 and 13 at count 3.
    in.compute();
    EXPECT_EQ(in.numbers(), (Numbers{12, 12, 13, 13}));
    EXPECT_EQ(std::any_cast<int>(ugen->userData()), 0); // the registered word is never changed
    in.clean();
    // After clean the test holds the last share of the word.
    EXPECT_EQ(ugen.use_count(), 1);
}

TEST(SXCustomUgen, AFormatThatDoesNotMatchFailsInInit)
{
    const auto ugen = counter();
    Interpreter in;
    registerUgen(in, ugen);
    // Parsing succeeds because the arguments are matched against the format 'f' in init, where the
    // string meets a wanted number.
    ASSERT_EQ(in.parse("_s _counter fe"), PATCH_OK);
    in.clearStack();
    in.init();
    EXPECT_EQ(in.messages(), "Not enough arguments for format 'f' on custom ugen 'counter'\n");
    EXPECT_NE(in.stack().error, 0u);
}

TEST(SXCustomUgen, AWordNotHandedOverFailsToParse)
{
    Interpreter in;
    EXPECT_EQ(in.parse("1 _counter fe"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "Could not find an ftable match for counter.\nfe returned an error.\n");
}

TEST(SXCustomUgen, DuplicatesCopyTheUserDataAndShareWhatItReferences)
{
    auto shared = std::make_shared<int>(1);
    const auto ugen = SXCustomUgen::make("u", "", std::any(shared), [](auto &, auto &, auto &) {});
    const auto copy = ugen->duplicate();
    EXPECT_EQ(copy->name(), "u");
    // Copying a std::any copies the shared_ptr in it, so both words point at the same int.
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(copy->userData()), shared);
    // New data on the duplicate replaces its own std::any and leaves the original's pointer alone.
    copy->setUserData(std::any(2));
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(ugen->userData()), shared);
}

TEST(SXPatchStack, BeforeItsStackIsSetPopsYieldNothingAndPushesAreDropped)
{
    SXPatchStack stack;
    EXPECT_EQ(stack.popFloat(), 0.0f);
    EXPECT_EQ(stack.popString(), nullptr);
    stack.pushFloat(1.0f);
    stack.pushString("x");
    patch_stack target{};
    target.messages = stderr;
    stack.setStack(&target);
    stack.pushFloat(2.0f);
    // One entry, not three: the pushes made before setStack were not kept for later.
    EXPECT_EQ(target.pos, 1);
    EXPECT_EQ(stack.popFloat(), 2.0f);
}

} // namespace
