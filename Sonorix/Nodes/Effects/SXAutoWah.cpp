/*
 * Forwards wah, mix and amplitude to `create` in parameter table order.
 */
#include "Sonorix/Nodes/Effects/SXAutoWah.hpp"

std::shared_ptr<SXAutoWah> SXAutoWah::make(const std::shared_ptr<SXNode> &input, double wah, double mix,
                                           double amplitude)
{
    return create(input, {wah, mix, amplitude});
}
