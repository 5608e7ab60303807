// Every test of this program starts from the framework's default settings, as it would alone in
// its own process: a test that turns logging off or changes the format cannot reach the next.

#include "Sonorix/Internals/SXSettings.hpp"

#include <gtest/gtest.h>

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { SXSettings::resetToDefaults(); }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return true;
}();

} // namespace
