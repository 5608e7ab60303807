// Libraries opened on first use: found functions are the library's own; a missing library or
// function is an error that says which, never a crash.

#include "Platform/Foundation/SharedLibrary.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedLibrary, FindsTheFunctionsOfTheLibrariesItOpens)
{
    SharedLibrary library({"libm.so.6"});
    auto *cosine = library.function<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_TRUE(library.loaded()) << library.error();
    EXPECT_EQ(cosine(0.5), std::cos(0.5));
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsAnErrorThatNamesIt)
{
    SharedLibrary missing({"libsonorix-no-such-library.so.1"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("libsonorix-no-such-library.so.1"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.function<void()>("cos"), nullptr);

    SharedLibrary math({"libm.so.6"});
    EXPECT_EQ(math.function<void()>("sonorix_no_such_function"), nullptr);
    EXPECT_FALSE(math.loaded());
    EXPECT_NE(math.error().find("sonorix_no_such_function"), std::string::npos) << math.error();
}

// Later libraries are searched when the first lacks the function, as FFmpeg's three are.
TEST(SharedLibrary, SearchesEachLibraryInTurn)
{
    SharedLibrary both({"libm.so.6", "libc.so.6"});
    EXPECT_NE(both.function<double(double)>("cos"), nullptr);
    EXPECT_NE(both.function<std::size_t(const char *)>("strlen"), nullptr);
    EXPECT_TRUE(both.loaded()) << both.error();
}

} // namespace
