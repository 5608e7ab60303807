/*
 * Pins down the text, category and level of log records, the switch that silences them and the
 * shortening of function signatures. A LogCapture made in the test collects what SXLog writes, and
 * the records are then compared as whole strings. The enable flag is static state in SXSettings,
 * so tests that log hold a LoggingOn for their whole body. A capture must exist before the call it
 * is meant to see.
 */
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include "Platform/Foundation/NSError.hpp"

#include <gtest/gtest.h>

namespace {

// Counts its renderings through a pointer, because description() is const and copies made on the
// way into the log must still reach the test's counter.
struct Noisy {
    int *rendered;
    std::string description() const
    {
        ++*rendered;
        return "noisy";
    }
};

// Turns logging on at both ends of a scope, so a test that switches it off, or leaves early on a
// failed ASSERT, cannot silence the next one.
struct LoggingOn {
    LoggingOn() { SXSettings::setEnableLogging(true); }
    ~LoggingOn() { SXSettings::setEnableLogging(true); }
};

} // namespace

TEST(SXLog, WritesMessageAndPlaceToTheCategory)
{
    LoggingOn on;
    LogCapture capture;
    std::optional<int> none;
    SXLog({"a", none, 3}, SXLogCategory::settings(), OSLogType::error, "/some/where/X.ext", "f()", 12);
    ASSERT_EQ(capture.records().size(), 1u);
    const LogRecord record = capture.records()[0];
    EXPECT_EQ(record.message, "X.ext:f():12:a nil 3 (X.ext:f():12)");
    EXPECT_EQ(record.subsystem, "io.sonorix");
    EXPECT_EQ(record.category, "settings");
    EXPECT_EQ(record.type, OSLogType::error);
}

TEST(SXLog, RendersItemsAsThePlatformDescribesThem)
{
    LoggingOn on;
    struct Case {
        std::function<void()> log;
        std::string content;
    };
    std::shared_ptr<int> nothing;
    const std::string text = "text";
    const Case cases[] = {
        {[&] { SXLog({}, SXLogCategory::general(), OSLogType::info, "F", "g()", 1); }, ""},
        {[&] {
             SXLog({440.0, 261.5, 0.5f, 1024, true}, SXLogCategory::general(), OSLogType::info, "F", "g()",
                   1);
         },
         "440.0 261.5 0.5 1024 true"},
        {[&] {
             SXLog({nullptr, nothing, std::optional<double>(2.0)}, SXLogCategory::general(), OSLogType::info,
                   "F", "g()", 1);
         },
         "nil nil 2.0"},
        {[&] {
             SXLog({text, NSError("D", 1)}, SXLogCategory::general(), OSLogType::info, "F", "g()", 1);
         },
         "text Error Domain=D Code=1 \"The operation couldn\u2019t be completed. (D error 1.)\""},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps the count at one; the lambdas log here and not while
        // the table is built.
        LogCapture capture;
        c.log();
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0], "F:g():1:" + c.content + " (F:g():1)");
    }
}

TEST(SXLog, DefaultsToTheCallersPlaceAndGeneralInfo)
{
    LoggingOn on;
    LogCapture capture;
    // Has to stay directly above the SXLog call, since the expected number is this line plus one.
    const int line = __LINE__ + 1;
    SXLog({"hello"});
    ASSERT_EQ(capture.records().size(), 1u);
    const LogRecord record = capture.records()[0];
    // TestBody() is the method that the TEST macro wraps around the test's code.
    const std::string place = "SXLog_test.cpp:TestBody():" + std::to_string(line);
    EXPECT_EQ(record.message, place + ":hello (" + place + ")");
    EXPECT_EQ(record.category, "general");
    EXPECT_EQ(record.type, OSLogType::info);
}

TEST(SXLog, IsSilentAndRendersNothingWhenLoggingIsOff)
{
    LoggingOn restore;
    LogCapture capture;
    int rendered = 0;
    SXSettings::setEnableLogging(false);
    SXLog({Noisy{&rendered}});
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(rendered, 0);
    SXSettings::setEnableLogging(true);
    // The place is written twice in a message, yet the item is rendered once.
    SXLog({Noisy{&rendered}});
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(capture.records().size(), 1u);
}

TEST(SXLog, HasFourCategoriesOfTheFrameworkSubsystem)
{
    const std::pair<const OSLog *, const char *> cases[] = {{&SXLogCategory::general(), "general"},
                                                            {&SXLogCategory::settings(), "settings"},
                                                            {&SXLogCategory::midi(), "midi"},
                                                            {&SXLogCategory::fileHandling(), "fileHandling"}};
    for (auto [log, name] : cases) {
        EXPECT_EQ(log->subsystem(), SXReverseDNSPrefix);
        EXPECT_EQ(log->category(), name);
    }
    EXPECT_EQ(&SXLogCategory::midi(), &SXLogCategory::midi());
}

TEST(SXLog, FunctionNamesAreShortened)
{
    // Parentheses and colons also occur outside the parameter list and the qualifier: in
    // setSession's parameter type, in (anonymous namespace) and in the bracketed suffix. Text with
    // no signature comes back unchanged, even with a closing bracket at its end.
    const std::pair<const char *, const char *> cases[] = {
        {"void f()", "f()"},
        {"void SXSettings::setSession(SXSettings::SessionCategory, uint64_t)", "setSession()"},
        {"std::vector<int> A::b(int) const", "b()"},
        {"int main(int, char**)", "main()"},
        // Template arguments as GCC and clang print them.
        {"static std::shared_ptr<_Tp> P<U>::make() [with U = {anonymous}::F]", "make()"},
        {"static std::shared_ptr<P<U>> (anonymous namespace)::P<(anonymous namespace)::F>::make() "
         "[U = (anonymous namespace)::F]",
         "make()"},
        {"not a signature]", "not a signature]"},
    };
    for (auto [signature, name] : cases) {
        EXPECT_EQ(SXFunctionName(signature), name) << signature;
    }
}
