#pragma once

// A second-order section with a designer for the nine responses of the biquad cookbook.

class Equalisator {
  public:
    enum Type : int {
        lowPass,
        highPass,
        bandPass,
        bandPassPeak,
        notch,
        allPass,
        peaking,
        lowShelf,
        highShelf
    };

    /// `q` is a bandwidth in octaves for the band responses when qIsBandwidth; the shelves
    /// always take it as their slope quality. The filter state is kept.
    void calc_filter_coeffs(int type, double frequency, double sampleRate, double q, double dBgain,
                            bool qIsBandwidth) noexcept;
    float filter(float x) noexcept;
    void clearState() noexcept { y1 = y2 = x1 = x2 = 0; }

    float c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
};
