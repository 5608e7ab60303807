/*
 * Changes the number of sections in series, bringing the added ones up to date because
 * setParameters reaches only active stages.
 */
#include "Sonorix/Engines/MultiStageFilter.hpp"

#include <algorithm>

namespace SonorixCore {

void MultiStageFilter::setStages(int count) noexcept
{
    stageCount = std::clamp(count, 0, maxStages);
    for (int i = 1; i < stageCount; ++i) {
        stages[i].setParameters(stages[0].previousCutoff, stages[0].previousLinearResonance);
    }
}

} // namespace SonorixCore
