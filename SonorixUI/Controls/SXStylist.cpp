/*
 * Holds a shared set of theme colours and hands out accent colours in rotation; callers share the
 * theme and the counter, so one nextColor call changes what the next caller gets.
 */
#include "SonorixUI/Controls/SXStylist.hpp"

#include <mutex>

namespace {
UIColor rgb(int r, int g, int b)
{
    // Dividing by 255.0 matters: integer division would turn 165 into 0.
    return {r / 255.0, g / 255.0, b / 255.0, 1};
}
} // namespace

const std::shared_ptr<SXStylist> &SXStylist::sharedInstance()
{
    static std::once_flag once;
    static std::shared_ptr<SXStylist> instance;
    std::call_once(once, [] { instance = std::make_shared<SXStylist>(); });
    return instance;
}

SXStylist::SXStylist()
{
    // The midnight grey is held in single precision.
    const double grey = static_cast<float>(26.0f / 255.0f);
    // The lookups use at(), which throws for a missing key, so each theme needs an entry in all
    // three maps.
    bgColors_ = {{SXTheme::basic, UIColor::white()}, {SXTheme::midnight, UIColor(grey, grey, grey, 1)}};
    fontColors_ = {{SXTheme::basic, UIColor::black()}, {SXTheme::midnight, UIColor::white()}};
    const std::vector<UIColor> cycle = {rgb(165, 26, 216), rgb(238, 66, 102), rgb(244, 96, 54),
                                        rgb(36, 110, 185), rgb(14, 173, 105)};
    colorCycle_ = {{SXTheme::basic, cycle}, {SXTheme::midnight, cycle}};
}

UIColor SXStylist::bgColor() const
{
    return bgColors_.at(theme_);
}
UIColor SXStylist::fontColor() const
{
    return fontColors_.at(theme_);
}

UIColor SXStylist::nextColor()
{
    const auto &cycle = colorCycle_.at(theme_);
    // Advances before reading: from 0, five calls return entries 1, 2, 3, 4 and 0. The cycle must
    // not be empty.
    ++counter_;
    if (counter_ >= static_cast<std::int64_t>(cycle.size())) {
        counter_ = 0;
    }
    return cycle[static_cast<std::size_t>(counter_)];
}

UIColor SXStylist::colorForTrueValue() const
{
    return rgb(35, 206, 92);
}
UIColor SXStylist::colorForFalseValue() const
{
    return rgb(255, 22, 22);
}

void SXStylist::resetForTesting()
{
    theme_ = SXTheme::midnight;
    // The following nextColor call returns entry 1, not entry 0.
    counter_ = 0;
}
