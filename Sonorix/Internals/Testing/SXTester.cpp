/*
 * Builds a tester node around its audio unit and hands calls on to that unit. make() registers the
 * component, then the instantiation callback stores the unit, connects the input and sets the
 * target. The other methods check internalAU first, so they can be called without a unit.
 */
#include "Sonorix/Internals/Testing/SXTester.hpp"

#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"

std::shared_ptr<SXTester> SXTester::make(const std::shared_ptr<SXNode> &input, int64_t samples)
{
    auto tester = std::make_shared<SXTester>(Key{});
    tester->testedNode = std::dynamic_pointer_cast<SXToggleable>(input);
    tester->totalSamples = samples;
    registerComponent();
    std::weak_ptr<SXTester> weak = tester;
    // The weak pointer keeps the callback from prolonging the tester's life; if the tester is
    // already gone, this is logged and nothing is set up.
    instantiateAudioUnit(ComponentDescription, [weak, input](std::shared_ptr<AVAudioUnit> avUnit) {
        auto self = weak.lock();
        if (!self) {
            SXLog({"Error: self is nil"});
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        self->internalAU = std::dynamic_pointer_cast<SXTesterAudioUnit>(avUnit->audioUnit());
        if (input) {
            input->connect(std::static_pointer_cast<SXInput>(self));
        }
        if (self->internalAU) {
            self->internalAU->setSamples(int32_t(self->totalSamples));
        }
    });
    return tester;
}

std::string SXTester::MD5() const
{
    return internalAU ? internalAU->md5() : "";
}

bool SXTester::isStarted() const
{
    // With 1000 values asked for, 999 collected gives true and 1000 gives false.
    return internalAU && internalAU->samples() < totalSamples;
}

void SXTester::start()
{
    if (internalAU) {
        internalAU->start();
    }
}

void SXTester::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}
