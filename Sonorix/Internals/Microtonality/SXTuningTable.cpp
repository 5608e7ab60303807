/*
 * Spreads one octave of frequency ratios over the 128 MIDI notes and works out, for each note in
 * reach, the nearest 12-tone note with its bend and deviation. An input list is folded into one
 * octave, sorted and kept as the master set; a recompute then scales that set around the anchor
 * note and frequency and replaces both maps and the table. The anchor and bend-range setters store
 * their value and run the same recompute, which overwrites frequencies set one by one. The table
 * sits behind an atomic pointer, so a reader never meets a half-written one.
 */
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cmath>

SXTuningTableBase::SXTuningTableBase()
{
    auto table = std::make_shared<Table>();
    for (int note = 0; note < midiNoteCount; ++note) {
        (*table)[note] = 440.0 * std::exp2((note - 69) / 12.0);
    }
    table_.store(std::move(table), std::memory_order_release);
}

double SXTuningTableBase::NYQUIST()
{
    static const double nyquist = SXSettings::audioFormat().sampleRate() / 2.0;
    return nyquist;
}

void SXTuningTableBase::setTableData(const Table &table)
{
    table_.store(std::make_shared<const Table>(table), std::memory_order_release);
}

void SXTuningTableBase::modifyTableData(const std::function<void(Table &)> &change)
{
    auto table = std::make_shared<Table>(tableData());
    change(*table);
    table_.store(std::move(table), std::memory_order_release);
}

double SXTuningTableBase::frequency(std::uint8_t noteNumber) const
{
    // The loaded pointer lives until the end of the expression and keeps its table alive even if
    // another thread publishes a new one meanwhile.
    return noteNumber < midiNoteCount ? (*table_.load(std::memory_order_acquire))[noteNumber] : 0.0;
}

void SXTuningTableBase::setFrequency(double frequency, std::uint8_t noteNumber)
{
    if (noteNumber < midiNoteCount) {
        modifyTableData([&](Table &table) { table[noteNumber] = frequency; });
    }
}

SXTuningTable::SXTuningTable()
{
    equalTemperament(12);
}

void SXTuningTable::setMiddleCNoteNumber(std::uint8_t note)
{
    middleCNoteNumber_ = note;
    updateTuningTableFromMasterSet();
}

void SXTuningTable::setMiddleCFrequency(double frequency)
{
    middleCFrequency_ = frequency;
    updateTuningTableFromMasterSet();
}

void SXTuningTable::setMiddleCOctave(int octave)
{
    middleCOctave_ = octave;
    updateTuningTableFromMasterSet();
}

void SXTuningTable::setEtNNPitchBendRangeDown(double cents)
{
    etNNPitchBendRangeDown_ = cents;
    updateTuningTableFromMasterSet();
}

void SXTuningTable::setEtNNPitchBendRangeUp(double cents)
{
    etNNPitchBendRangeUp_ = cents;
    updateTuningTableFromMasterSet();
}

std::optional<SXTuningTableETNN> SXTuningTable::etNNPitchBend(std::uint8_t NN) const
{
    const auto it = etNNDictionary_.find(NN);
    return it == etNNDictionary_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<SXTuningTableDelta12ET> SXTuningTable::delta12ET(std::uint8_t NN) const
{
    const auto it = delta12ETDictionary_.find(NN);
    return it == delta12ETDictionary_.end() ? std::nullopt : std::optional(it->second);
}

int SXTuningTable::tuningTable(const std::vector<double> &frequencies)
{
    if (frequencies.empty()) {
        SXLog({"No input frequencies"});
        return 0;
    }
    std::vector<double> folded;
    folded.reserve(frequencies.size());
    bool valid = true;
    for (const double x : frequencies) {
        // A value that is not finite has no octave to fold into: refused like 0.
        if (x == 0 || !std::isfinite(x)) {
            valid = false;
            folded.push_back(1);
            continue;
        }
        // Exact scaling by powers of two into [1, 2), as doubling and halving would.
        int exponent = 0;
        // frexp gives a mantissa in [0.5, 1), so doubling it lands in [1, 2); the exponent is
        // dropped, and fabs drops the sign. For example, 440 is 0.859375 times 512 and folds to
        // 1.71875, while 2 folds to 1.
        const double mantissa = std::frexp(std::fabs(x), &exponent);
        folded.push_back(mantissa * 2.0);
    }
    if (!valid) {
        SXLog({"Invalid input frequencies"});
        return 0;
    }
    // The recompute picks ratios by position, so ascending order gives ascending notes. Duplicates
    // stay: {1, 1.5, 2} becomes {1, 1, 1.5} and returns 3.
    std::sort(folded.begin(), folded.end());
    masterSet_ = std::move(folded);
    updateTuningTableFromMasterSet();
    return int(masterSet_.size());
}

void SXTuningTable::tuning12ETDeviation(const std::vector<double> &centsArray)
{
    if (centsArray.size() != 12) {
        SXLog({"user error: centsArray must have 12 elements"});
        return;
    }
    // Starting again from equal temperament keeps deviations from adding up over repeated calls.
    equalTemperament(12);
    if (masterSet_.size() != 12) {
        SXLog({"internal error: 12 et must have 12 tones"});
        return;
    }
    // The set is not sorted again, so value k stays with degree k even when it moves past a
    // neighbour.
    for (std::size_t k = 0; k < 12; ++k) {
        masterSet_[k] *= std::exp2(centsArray[k] / 1200.0);
    }
    updateTuningTableFromMasterSet();
}

void SXTuningTable::updateTuningTableFromMasterSet()
{
    if (masterSet_.empty()) {
        return;
    }
    const int N = int(masterSet_.size());
    const double nyquist = NYQUIST();
    const double bendSpan = etNNPitchBendRangeUp_ - etNNPitchBendRangeDown_;
    Table table{};
    std::map<std::uint8_t, SXTuningTableETNN> etNN;
    std::map<std::uint8_t, SXTuningTableDelta12ET> delta;
    for (int n = 0; n < midiNoteCount; ++n) {
        const int d = n - int(middleCNoteNumber_);
        // floor, unlike integer division, keeps the degree within 0 to N - 1 below the anchor:
        // with N 12 and anchor 60, note 59 has d -1, octave -1 and degree 11.
        const int octave = int(std::floor(double(d) / double(N)));
        const int degree = d - octave * N;
        double frequency = std::exp2(double(octave)) * masterSet_[std::size_t(degree)] * middleCFrequency_;
        // Written as a negation so that NaN, which fails the comparison, also becomes 0.
        if (!(frequency > 0)) {
            frequency = 0;
        } else if (frequency > nyquist) {
            frequency = nyquist;
        }
        table[std::size_t(n)] = frequency;
        if (frequency <= 0) {
            continue;
        }
        const double p = 12.0 * std::log2(frequency / middleCFrequency_) + double(middleCNoteNumber_);
        if (!(p >= 0 && p < 128)) {
            continue;
        }
        // With the default range, p 60.7 starts as note 60 plus 70 cents, becomes 61 minus 30,
        // gives b -0.3 and so bend 3276. Note 127 has no upper neighbour and is not rounded up.
        int nn = int(p);
        double cents = (p - nn) * 100.0;
        if (nn < 127 && cents >= 50) {
            nn += 1;
            cents -= 100;
        }
        const double b = cents / bendSpan;
        // A deviation of more than half the span cannot be reached by bending, so the note gets no
        // entry in either map.
        if (b >= -0.5 && b <= 0.5) {
            const int bend = int((b + 0.5) * (pitchBendHigh - pitchBendLow) + pitchBendLow);
            etNN.insert_or_assign(std::uint8_t(n), SXTuningTableETNN(std::uint8_t(nn), bend));
            delta.insert_or_assign(std::uint8_t(n), SXTuningTableDelta12ET(std::uint8_t(nn), cents));
        }
    }
    etNNDictionary_ = std::move(etNN);
    delta12ETDictionary_ = std::move(delta);
    setTableData(table);
}

std::vector<double> SXTuningTable::masterSetInCents() const
{
    std::vector<double> cents;
    cents.reserve(masterSet_.size());
    for (const double r : masterSet_) {
        cents.push_back(1200.0 * std::log2(r));
    }
    return cents;
}
