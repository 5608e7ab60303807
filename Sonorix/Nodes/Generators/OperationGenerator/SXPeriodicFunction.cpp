#include "Sonorix/Nodes/Generators/OperationGenerator/SXPeriodicFunction.hpp"

// A plain engine node with nothing at its input renders silence.
SXPeriodicFunction::SXPeriodicFunction() : SXNode(AVAudioNode::make(), false) {}
