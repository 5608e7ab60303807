// A knob being dragged: each step is one touch move (angle to value, callback) and a full
// redraw of the 200 × 200 point knob at scale 2.

#include "Platform/UIKit/UITouch.hpp"
#include "SonorixUI/Controls/SXRotaryKnob.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_DraggedKnobRedrawnAtScale2(benchmark::State &state)
{
    double last = 0;
    auto knob = SXRotaryKnob::make("Cutoff", 0.5, {0, 1}, 1, "%0.3f", UIColor(0.9, 0.3, 0.2, 1),
                                   CGRect::make(0, 0, 200, 200), [&](double v) { last = v; });
    auto ctx = CGContext::bitmap(200, 200, 2);
    knob->render(*ctx);
    auto touch = UITouch::make(knob, {40, 150});
    UITouchSet touches{touch};
    knob->touchesBegan(touches, nullptr);
    int step = 0;
    for (auto _ : state) {
        // Round and round the upper half, one degree-ish step at a time.
        const double x = 20 + (step++ % 160);
        touch->moveTo(CGPoint{x, 40}, 0);
        knob->touchesMoved(touches, nullptr);
        ctx->clear(CGRect::make(0, 0, 200, 200));
        knob->render(*ctx);
        benchmark::DoNotOptimize(ctx->image()->pixel(200, 200));
    }
    benchmark::DoNotOptimize(last);
}
BENCHMARK(BM_DraggedKnobRedrawnAtScale2)->Unit(benchmark::kMicrosecond);

} // namespace
