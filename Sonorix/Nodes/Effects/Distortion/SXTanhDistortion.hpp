/*
 * Presents the tanh kernel as a graph node with named properties. The kernel's parameter table is
 * the single source for the ranges, the defaults and the indices, and the accessors translate each
 * name to its row for the base class. A row added, removed or moved in the table has to be matched
 * here.
 */
#pragma once

// Hyperbolic-tangent distortion: a pre-gain, a post-gain and a shape for each half of the wave.

#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortionAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

// Passes itself and its audio unit type to the base template, which ties this node to the unit
// that builds the tanh kernel.
class SXTanhDistortion final : public SXKernelBackedNode<SXTanhDistortion, SXTanhDistortionAudioUnit> {
  public:
    // Shares the code "dist" with SXDistortionUnitNode but is built by effectDescription() instead
    // of appleEffectDescription(), since this node runs its own kernel and not the system unit.
    static inline const AudioComponentDescription ComponentDescription = effectDescription("dist");
    // Read from the table at compile time, so a changed limit there carries over without an edit
    // here.
    static constexpr std::pair<double, double> pregainRange = SXTanhDistortionParameters[0].range();
    static constexpr std::pair<double, double> postgainRange = SXTanhDistortionParameters[1].range();
    static constexpr std::pair<double, double> positiveShapeParameterRange =
        SXTanhDistortionParameters[2].range();
    static constexpr std::pair<double, double> negativeShapeParameterRange =
        SXTanhDistortionParameters[3].range();
    // Also serves as a default argument of make(), so a node made without values starts from the
    // table's defaults.
    static constexpr double defaultPregain = SXTanhDistortionParameters[0].defaultValue;
    static constexpr double defaultPostgain = SXTanhDistortionParameters[1].defaultValue;
    static constexpr double defaultPositiveShapeParameter = SXTanhDistortionParameters[2].defaultValue;
    static constexpr double defaultNegativeShapeParameter = SXTanhDistortionParameters[3].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXTanhDistortion>
    make(const std::shared_ptr<SXNode> &input = nullptr, double pregain = defaultPregain,
         double postgain = defaultPostgain, double positiveShapeParameter = defaultPositiveShapeParameter,
         double negativeShapeParameter = defaultNegativeShapeParameter);
    explicit SXTanhDistortion(Key key) : SXKernelBackedNode(key, SXTanhDistortionParameters) {}

    // The index is the table row: 0 pregain, 1 postgain, 2 positive shape, 3 negative shape.
    // Getter, setter and parameter handle of one property must use the same number.
    double pregain() const { return value(0); }
    void setPregain(double value) { setValue(0, value); }
    double postgain() const { return value(1); }
    void setPostgain(double value) { setValue(1, value); }
    double positiveShapeParameter() const { return value(2); }
    void setPositiveShapeParameter(double value) { setValue(2, value); }
    double negativeShapeParameter() const { return value(3); }
    void setNegativeShapeParameter(double value) { setValue(3, value); }
    std::shared_ptr<AUParameter> pregainParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> postgainParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> positiveShapeParameterParameter() const { return parameterHandle(2); }
    std::shared_ptr<AUParameter> negativeShapeParameterParameter() const { return parameterHandle(3); }
};
