/*
 * Computes the ratios of preset scales and hands each list to tuningTable(). The lists come from
 * formulas (an equally divided octave, products of given factors, a generator stacked on itself),
 * from literal ratios, or from degrees picked out of one shared 17-note scale. Some are neither
 * sorted nor kept within an octave here. Equal temperament, the hexany, the tetranies and the
 * 22-note scale return a count they know beforehand; the others return what tuningTable() gives
 * back.
 */
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include <algorithm>
#include <cmath>

int SXTuningTable::equalTemperament(int notesPerOctave)
{
    // A negative count would become a huge size in reserve(). It returns before tuningTable() is
    // called, so nothing is replaced.
    if (notesPerOctave < 0) {
        return 0;
    }
    std::vector<double> ratios;
    ratios.reserve(std::size_t(notesPerOctave));
    for (int k = 0; k < notesPerOctave; ++k) {
        // Step k is 2^(k/n): with 12 notes, 1, 1.0595 and so on up to 1.8877. The octave, 2, is
        // not part of the list.
        ratios.push_back(std::exp2(double(k) / double(notesPerOctave)));
    }
    tuningTable(ratios);
    return notesPerOctave;
}

int SXTuningTable::hexany(double A, double B, double C, double D)
{
    // Every product of two different factors: 1, 3, 5, 7 give 3, 5, 7, 15, 21, 35.
    tuningTable({A * B, A * C, A * D, B * C, B * D, C * D});
    return 6;
}

int SXTuningTable::majorTetrany(double A, double B, double C, double D)
{
    tuningTable({A, B, C, D});
    return 4;
}

int SXTuningTable::minorTetrany(double A, double B, double C, double D)
{
    // Every product of three factors, so each leaves one out: 1, 3, 5, 7 give 15, 21, 35, 105.
    // These are the reciprocals of the four factors, scaled by the product of all of them.
    tuningTable({A * B * C, A * B * D, A * C * D, B * C * D});
    return 4;
}

// Stacks the generator, a fraction of an octave, folds the notes into one octave and makes one of
// them the new 1. The level sets how far the walk goes and thereby the number of notes: a
// generator of 0.58 gives 1, 2, 3, 5, 7, 12 and 19 notes for levels 1 to 7.
int SXTuningTable::momentOfSymmetry(double generator, int level, int murchana)
{
    level = std::clamp(level, 0, 7);
    generator = std::clamp(generator, 0.0, 1.0);
    // NaN passes through the clamp because its comparisons are false, and would make every ratio
    // NaN.
    if (std::isnan(generator)) {
        generator = 0;
    }
    // Stern–Brocot walk towards the generator: the last mediant's denominator is the size.
    int lowerN = 0, lowerD = 1, upperN = 1, upperD = 0;
    int count = 0;
    for (int step = 0; step < level; ++step) {
        const int n = lowerN + upperN;
        const int d = lowerD + upperD;
        // The denominator is at least 1, as lowerD starts at 1 and never shrinks. A mediant equal
        // to the generator becomes the upper bound.
        if (double(n) / double(d) < generator) {
            lowerN = n, lowerD = d;
        } else {
            upperN = n, upperD = d;
        }
        count = d;
    }
    // Only level 0 ends here, with tuningTable() not called.
    if (count <= 0) {
        return 0;
    }
    std::vector<double> stack;
    stack.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double g = generator * i;
        // Dropping the whole octaves keeps each note in [1, 2): with 0.58, note 2 is at 1.16,
        // which becomes 0.16 and the ratio 1.117.
        stack.push_back(std::exp2(g - std::floor(g)));
    }
    // Picked by stacking order, before sorting, and copied, since the loop below overwrites this
    // very element with 1. A murchana beyond the last note takes the last.
    const double mode = stack[std::size_t(std::clamp(murchana, 0, count - 1))];
    for (double &v : stack) {
        v /= mode;
        // Both operands were in [1, 2), so the quotient is above 0.5 and one doubling brings it
        // back into the octave.
        while (v < 1) {
            v *= 2;
        }
        while (v >= 2) {
            v /= 2;
        }
    }
    std::sort(stack.begin(), stack.end());
    return tuningTable(stack);
}

int SXTuningTable::khiasmos22Indian()
{
    tuningTable({1.0, 256.0 / 243, 16.0 / 15, 10.0 / 9, 9.0 / 8, 32.0 / 27, 6.0 / 5, 5.0 / 4, 81.0 / 64, 4.0 / 3,
                 27.0 / 20, 45.0 / 32, 729.0 / 512, 3.0 / 2, 128.0 / 81, 8.0 / 5, 5.0 / 3, 27.0 / 16, 16.0 / 9,
                 9.0 / 5, 15.0 / 8, 243.0 / 128});
    // Must equal the length of the list above.
    return 22;
}

int SXTuningTable::presetRecurrenceRelation01()
{
    return tuningTable({1, 34, 5, 21, 3, 13, 55});
}

int SXTuningTable::presetHighlandBagPipes()
{
    return tuningTable({32, 36, 39, 171, 48, 52, 57});
}

int SXTuningTable::presetDiaphonicTetrachord()
{
    return tuningTable({1.0, 27.0 / 26, 9.0 / 8, 4.0 / 3, 18.0 / 13, 3.0 / 2, 27.0 / 16});
}

int SXTuningTable::persian17(std::initializer_list<int> indices)
{
    // One 17-note scale underlies every one of these presets.
    static const std::array<double, 17> scale = {
        1.0,          135.0 / 128, 10.0 / 9, 9.0 / 8,     1215.0 / 1024, 5.0 / 4,  81.0 / 64,  4.0 / 3,     45.0 / 32,
        729.0 / 512, 3.0 / 2,     405.0 / 256, 5.0 / 3, 27.0 / 16,   16.0 / 9,      15.0 / 8, 243.0 / 128};
    std::vector<double> ratios;
    ratios.reserve(indices.size());
    for (const int i : indices) {
        // Indices count from 0 and must stay within 0 to 16, as the access is unchecked. For
        // example {0, 3, 5, 8, 10, 12, 15} gives 1, 9/8, 5/4, 45/32, 3/2, 5/3, 15/8.
        ratios.push_back(scale[std::size_t(i)]);
    }
    return tuningTable(ratios);
}

// Takes the whole scale; each preset below picks seven degrees in ascending order, starting from
// index 0, the ratio 1.
int SXTuningTable::presetPersian17NorthIndian00_17() { return persian17({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}); }
int SXTuningTable::presetPersian17NorthIndian01Kalyan() { return persian17({0, 3, 5, 8, 10, 12, 15}); }
int SXTuningTable::presetPersian17NorthIndian02Bilawal() { return persian17({0, 3, 5, 7, 10, 13, 15}); }
int SXTuningTable::presetPersian17NorthIndian03Khamaj() { return persian17({0, 3, 5, 7, 10, 12, 14}); }
int SXTuningTable::presetPersian17NorthIndian04KafiOld() { return persian17({0, 2, 4, 7, 10, 12, 14}); }
int SXTuningTable::presetPersian17NorthIndian05Kafi() { return persian17({0, 3, 4, 7, 10, 13, 14}); }
int SXTuningTable::presetPersian17NorthIndian06Asawari() { return persian17({0, 3, 4, 7, 10, 11, 14}); }
int SXTuningTable::presetPersian17NorthIndian07Bhairavi() { return persian17({0, 1, 4, 7, 10, 11, 14}); }
int SXTuningTable::presetPersian17NorthIndian08Marwa() { return persian17({0, 1, 5, 8, 10, 12, 15}); }
int SXTuningTable::presetPersian17NorthIndian09Purvi() { return persian17({0, 1, 5, 8, 10, 11, 15}); }
// Has no index 10, the ratio 3/2, and instead holds both 4/3 and 45/32 (7 and 8); the same goes
// for 12Lalit.
int SXTuningTable::presetPersian17NorthIndian10Lalit2() { return persian17({0, 1, 5, 7, 8, 12, 15}); }
int SXTuningTable::presetPersian17NorthIndian11Todi() { return persian17({0, 1, 4, 8, 10, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian12Lalit() { return persian17({0, 1, 5, 7, 8, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian13NoName() { return persian17({0, 1, 4, 8, 10, 11, 14}); }
int SXTuningTable::presetPersian17NorthIndian14AnandBhairav() { return persian17({0, 1, 5, 7, 10, 12, 15}); }
int SXTuningTable::presetPersian17NorthIndian15Bhairav() { return persian17({0, 1, 5, 7, 10, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian16JogiyaTodi() { return persian17({0, 1, 4, 7, 10, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian17Madhubanti() { return persian17({0, 3, 4, 8, 10, 12, 15}); }
int SXTuningTable::presetPersian17NorthIndian18NatBhairav() { return persian17({0, 3, 5, 7, 10, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian19AhirBhairav() { return persian17({0, 1, 5, 7, 10, 12, 14}); }
int SXTuningTable::presetPersian17NorthIndian20ChandraKanada() { return persian17({0, 3, 4, 7, 10, 11, 15}); }
int SXTuningTable::presetPersian17NorthIndian21BasantMukhari() { return persian17({0, 1, 5, 7, 10, 11, 14}); }
int SXTuningTable::presetPersian17NorthIndian22Champakali() { return persian17({0, 3, 6, 8, 10, 13, 14}); }
int SXTuningTable::presetPersian17NorthIndian23Patdeep() { return persian17({0, 3, 4, 7, 10, 13, 15}); }
int SXTuningTable::presetPersian17NorthIndian24MohanKauns() { return persian17({0, 3, 5, 7, 10, 11, 14}); }
int SXTuningTable::presetPersian17NorthIndian25Parameswari() { return persian17({0, 1, 4, 7, 10, 12, 14}); }
