#pragma once

#include "Sonorix/Nodes/SXNode.hpp"

// A source node that the engine pulls for as long as it is connected to the final mixer
// (`SXManager::start(periodicFunctions)`). It sounds nothing.
class SXPeriodicFunction : public SXNode {
  public:
    SXPeriodicFunction();
};
