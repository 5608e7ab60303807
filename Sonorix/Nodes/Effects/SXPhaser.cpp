/*
 * Builds the phaser node, its nine settings passed on as one list.
 */
#include "Sonorix/Nodes/Effects/SXPhaser.hpp"

std::shared_ptr<SXPhaser> SXPhaser::make(const std::shared_ptr<SXNode> &input, double notchMinimumFrequency,
                                         double notchMaximumFrequency, double notchWidth,
                                         double notchFrequency, double vibratoMode, double depth,
                                         double feedback, double inverted, double lfoBPM)
{
    // The place in this list is the index the node's accessors use, from 0 for
    // notchMinimumFrequency to 8 for lfoBPM; all are doubles, so a swap would compile unnoticed.
    return create(input, {notchMinimumFrequency, notchMaximumFrequency, notchWidth, notchFrequency,
                          vibratoMode, depth, feedback, inverted, lfoBPM});
}
