/*
 * Builds the string resonator node; the braced values follow the table's order,
 * fundamentalFrequency and then feedback.
 */
#include "Sonorix/Nodes/Effects/Filters/SXStringResonator.hpp"

std::shared_ptr<SXStringResonator> SXStringResonator::make(const std::shared_ptr<SXNode> &input,
                                                           double fundamentalFrequency, double feedback)
{
    return create(input, {fundamentalFrequency, feedback});
}
