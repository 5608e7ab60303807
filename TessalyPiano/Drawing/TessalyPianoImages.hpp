#pragma once

// The piano's artwork, drawn in code and registered under the names the controls and screens
// look up with UIImage::named.

#include <string>
#include <vector>

class TessalyPianoImages {
  public:
    /// The image knob's frames "knob02_1" … "knob02_64", the knob pointer "knob2Pointer.png",
    /// "sx_fav", "sx_favfilled", "hamburger", "mockup_whitekeys" and "mockup_blackkeys".
    /// Registering again replaces them.
    static void registerAll();
    static constexpr int knobFrameCount = 64;
    /// Every name registerAll registers.
    static std::vector<std::string> names();
};
