/*
 * Hands the four starting values to create() in the order of the parameter table's rows, which the
 * node's accessors also use as indices.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortion.hpp"

std::shared_ptr<SXTanhDistortion> SXTanhDistortion::make(const std::shared_ptr<SXNode> &input, double pregain,
                                                         double postgain, double positiveShapeParameter,
                                                         double negativeShapeParameter)
{
    return create(input, {pregain, postgain, positiveShapeParameter, negativeShapeParameter});
}
