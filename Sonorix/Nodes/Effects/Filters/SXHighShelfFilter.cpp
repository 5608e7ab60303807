/*
 * Builds the shelf node; Key is private to the class, so code outside cannot name it and goes
 * through make.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfFilter.hpp"

std::shared_ptr<SXHighShelfFilter> SXHighShelfFilter::make(const std::shared_ptr<SXNode> &input,
                                                           double cutOffFrequency, double gain)
{
    return std::make_shared<SXHighShelfFilter>(Key{}, input, cutOffFrequency, gain);
}
