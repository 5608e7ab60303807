// The default 1024 × 84 keyboard with two keys held, redrawn whole at scale 2: what every
// press and release costs on screen.

#include "SonorixUI/Keyboard/SXKeyboardView.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_KeyboardRedrawnAtScale2(benchmark::State &state)
{
    auto keyboard = SXKeyboardView::make(1024, 84, 4, 2, true);
    keyboard->programmaticNoteOn(72);
    keyboard->programmaticNoteOn(75);
    auto ctx = CGContext::bitmap(1024, 84, 2);
    for (auto _ : state) {
        ctx->clear(CGRect::make(0, 0, 1024, 84));
        keyboard->render(*ctx);
        benchmark::DoNotOptimize(ctx->image()->pixel(20, 160));
    }
}
BENCHMARK(BM_KeyboardRedrawnAtScale2)->Unit(benchmark::kMicrosecond);

} // namespace
