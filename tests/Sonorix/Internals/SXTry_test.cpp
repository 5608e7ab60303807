/*
 * Checks how SXTry treats each way a callable can end: normally, with a thrown NSError, with a
 * raised NSException, or with some other C++ exception. Only the raised NSException is converted.
 * The conversion tests read domain, code, texts and the attached exception from the resulting
 * NSError. A last test takes SXError values to text, to NSError and back.
 */
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(SXTry, ReturnsQuietlyWhenNothingFails)
{
    int runs = 0;
    EXPECT_NO_THROW(SXTry([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(SXTry, PassesAThrownErrorOnUnchanged)
{
    const NSError thrown("io.sonorix.test", 42, {{NSLocalizedDescriptionKey, "mine"}});
    try {
        SXTry([&] { throw thrown; });
        FAIL();
    } catch (const NSError &error) {
        EXPECT_EQ(error, thrown);
    }
}

TEST(SXTry, TurnsARaisedExceptionIntoAnError)
{
    struct Case {
        std::optional<std::string> reason;
        std::string description;
    };
    // The description comes from the reason when there is one and falls back to the exception's
    // name otherwise, so the second case expects "Name".
    for (const Case &c :
         {Case{"engine is not prepared", "engine is not prepared"}, Case{std::nullopt, "Name"}}) {
        try {
            SXTry([&] { NSException::raise("Name", c.reason); });
            FAIL();
        } catch (const NSError &error) {
            EXPECT_EQ(error.domain(), "io.sonorix.Sonorix");
            EXPECT_EQ(error.code(), 0);
            EXPECT_EQ(error.localizedDescription(), c.description);
            EXPECT_EQ(error.localizedFailureReason(), c.reason);
            // Without a reason the key has to be missing from userInfo altogether, not present
            // with a blank value.
            EXPECT_EQ(error.userInfo().contains(NSLocalizedFailureReasonErrorKey), c.reason.has_value());
            // The raised exception travels inside the error under "exception", so a catcher can
            // still get at the original object.
            const PropertyList *held = find(error.userInfo(), "exception");
            ASSERT_NE(held, nullptr);
            ASSERT_NE(held->objectAs<NSException>(), nullptr);
            EXPECT_EQ(held->objectAs<NSException>()->name(), "Name");
        }
    }
}

TEST(SXTry, LetsOtherExceptionsThrough)
{
    EXPECT_THROW(SXTry([] { throw std::runtime_error("not the platform's"); }), std::runtime_error);
    bool caught = false;
    // An int is no NSException, so the handler must not run and the int reaches the caller with
    // its type intact.
    EXPECT_THROW(SXTryOperation([] { throw 3; }, [&](const NSException &) { caught = true; }), int);
    EXPECT_FALSE(caught);
    // An empty handler is allowed: the raised exception is then swallowed, and the missing handler
    // is not called.
    EXPECT_NO_THROW(SXTryOperation([] { NSException::raise("x"); }, {}));
}

TEST(SXError, DescribesEachCase)
{
    const std::pair<SXError, const char *> cases[] = {
        {SXError::SonorixNotRunning, "Sonorix is not currently running"},
        {SXError::CouldNotOpenFile, "Can't open file"},
        {SXError::DeviceNotFound, "Could not find the requested device"},
    };
    for (auto [error, text] : cases) {
        EXPECT_EQ(errorDescription(error), text);
        const NSError object = makeError(error);
        EXPECT_EQ(object.localizedDescription(), text);
        EXPECT_EQ(object.localizedFailureReason(), std::nullopt);
        EXPECT_EQ(asSXError(object), error);
    }
    // Only the presence of some text is required here, so its wording can change freely.
    EXPECT_FALSE(errorDescription(SXError::Unexplained).empty());
    // The domain has to match as well as the code, so an OSStatus error gives nullopt.
    EXPECT_EQ(asSXError(NSError(NSOSStatusErrorDomain, 2)), std::nullopt);
}
