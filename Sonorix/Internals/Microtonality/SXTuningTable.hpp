#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What every tuning table holds: the frequency in Hz of each MIDI note number 0–127.
// Readers on other threads see either the whole old table or the whole new one: every
// change builds a complete table and publishes it in one step.
class SXTuningTableBase {
  public:
    static constexpr int midiNoteCount = 128;
    using Table = std::array<double, midiNoteCount>;

    /// 12-tone equal temperament with note 69 at 440 Hz.
    SXTuningTableBase();
    virtual ~SXTuningTableBase() = default;

    /// Half the sample rate of the framework's format, taken at its first use.
    static double NYQUIST();

    /// A snapshot of the whole table.
    Table tableData() const { return *table_.load(std::memory_order_acquire); }
    void setTableData(const Table &table);
    /// Changes a copy and publishes it.
    void modifyTableData(const std::function<void(Table &)> &change);

    virtual int npo() const { return 12; }
    /// 0 for a note number above 127.
    virtual double frequency(std::uint8_t noteNumber) const;
    /// Stored as given until the next recomputation; a note number above 127 changes nothing.
    virtual void setFrequency(double frequency, std::uint8_t noteNumber);

  private:
    std::atomic<std::shared_ptr<const Table>> table_;
};

/// Nearest 12-tone note and the 14-bit bend that reaches a note's frequency from it.
class SXTuningTableETNN {
  public:
    SXTuningTableETNN(std::uint8_t nn, int pitchBend) : nn(nn), pitchBend(pitchBend) {}
    std::uint8_t nn = 60;
    int pitchBend = 8192;
};

/// Nearest 12-tone note and the deviation from it in cents.
class SXTuningTableDelta12ET {
  public:
    SXTuningTableDelta12ET(std::uint8_t nn, double cents) : nn(nn), cents(cents) {}
    std::uint8_t nn = 60;
    double cents = 0;
};

// A tuning table derived from one octave of frequency ratios (the master set), anchored so
// that ratio 1 at `middleCNoteNumber` sounds at `middleCFrequency`.
class SXTuningTable : public SXTuningTableBase {
  public:
    static constexpr double defaultMiddleCFrequency = 261.6255653006;
    static constexpr double pitchBendLow = 0;
    static constexpr double pitchBendHigh = 16383.0;

    /// 12-tone equal temperament with note 60 at 261.6255653006 Hz.
    SXTuningTable();

    int npo() const override { return int(masterSet_.size()); }

    /// Storing the master set recomputes nothing; the other setters recompute the table.
    const std::vector<double> &masterSet() const { return masterSet_; }
    void setMasterSet(std::vector<double> masterSet) { masterSet_ = std::move(masterSet); }
    std::uint8_t middleCNoteNumber() const { return middleCNoteNumber_; }
    void setMiddleCNoteNumber(std::uint8_t note);
    double middleCFrequency() const { return middleCFrequency_; }
    void setMiddleCFrequency(double frequency);
    int middleCOctave() const { return middleCOctave_; }
    void setMiddleCOctave(int octave);
    double etNNPitchBendRangeDown() const { return etNNPitchBendRangeDown_; }
    void setEtNNPitchBendRangeDown(double cents);
    double etNNPitchBendRangeUp() const { return etNNPitchBendRangeUp_; }
    void setEtNNPitchBendRangeUp(double cents);

    const std::map<std::uint8_t, SXTuningTableETNN> &etNNDictionary() const { return etNNDictionary_; }
    std::optional<SXTuningTableETNN> etNNPitchBend(std::uint8_t NN) const;
    const std::map<std::uint8_t, SXTuningTableDelta12ET> &delta12ETDictionary() const { return delta12ETDictionary_; }
    std::optional<SXTuningTableDelta12ET> delta12ET(std::uint8_t NN) const;

    /// Folds any frequencies or ratios into one octave, sorts them and makes them the master
    /// set. Returns the notes per octave, or 0 when the list was refused (empty, or holding
    /// 0 or a value that is not finite) and nothing changed.
    int tuningTable(const std::vector<double> &frequencies);
    /// 12-tone equal temperament with each degree moved by the given cents (12 values).
    void tuning12ETDeviation(const std::vector<double> &centsArray);
    /// Recomputes the table and both maps; an empty master set leaves them as they are.
    void updateTuningTableFromMasterSet();
    std::vector<double> masterSetInCents() const;

    // Ready-made scales. Each returns its notes per octave.
    /// A negative count builds nothing and returns 0.
    int equalTemperament(int notesPerOctave);
    int twelveToneEqualTemperament() { return equalTemperament(12); }
    int defaultTuning() { return twelveToneEqualTemperament(); }
    int thirtyOneEqualTemperament() { return equalTemperament(31); }
    int hexany(double A, double B, double C, double D);
    int majorTetrany(double A, double B, double C, double D);
    int minorTetrany(double A, double B, double C, double D);
    /// A level of 0 or less builds nothing and returns 0.
    int momentOfSymmetry(double generator, int level, int murchana);
    int khiasmos22Indian();
    int presetRecurrenceRelation01();
    int presetHighlandBagPipes();
    int presetDiaphonicTetrachord();
    int presetPersian17NorthIndian00_17();
    int presetPersian17NorthIndian01Kalyan();
    int presetPersian17NorthIndian02Bilawal();
    int presetPersian17NorthIndian03Khamaj();
    int presetPersian17NorthIndian04KafiOld();
    int presetPersian17NorthIndian05Kafi();
    int presetPersian17NorthIndian06Asawari();
    int presetPersian17NorthIndian07Bhairavi();
    int presetPersian17NorthIndian08Marwa();
    int presetPersian17NorthIndian09Purvi();
    int presetPersian17NorthIndian10Lalit2();
    int presetPersian17NorthIndian11Todi();
    int presetPersian17NorthIndian12Lalit();
    int presetPersian17NorthIndian13NoName();
    int presetPersian17NorthIndian14AnandBhairav();
    int presetPersian17NorthIndian15Bhairav();
    int presetPersian17NorthIndian16JogiyaTodi();
    int presetPersian17NorthIndian17Madhubanti();
    int presetPersian17NorthIndian18NatBhairav();
    int presetPersian17NorthIndian19AhirBhairav();
    int presetPersian17NorthIndian20ChandraKanada();
    int presetPersian17NorthIndian21BasantMukhari();
    int presetPersian17NorthIndian22Champakali();
    int presetPersian17NorthIndian23Patdeep();
    int presetPersian17NorthIndian24MohanKauns();
    int presetPersian17NorthIndian25Parameswari();

    // Scala scale files.
    /// Loads a scale file; nothing when it cannot be read or parsed, else the fill's result.
    std::optional<int> scalaFile(const std::string &filePath);
    /// The ratios of a scale text, starting with the unison 1; nothing when it is invalid.
    static std::optional<std::vector<double>> frequencies(const std::optional<std::string> &fromScalaString);
    static std::optional<std::string>
    stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(const std::optional<std::string> &text);

  private:
    int persian17(std::initializer_list<int> indices);

    std::vector<double> masterSet_;
    std::uint8_t middleCNoteNumber_ = 60;
    double middleCFrequency_ = defaultMiddleCFrequency;
    int middleCOctave_ = 0;
    double etNNPitchBendRangeDown_ = -50.0;
    double etNNPitchBendRangeUp_ = 50.0;
    std::map<std::uint8_t, SXTuningTableETNN> etNNDictionary_;
    std::map<std::uint8_t, SXTuningTableDelta12ET> delta12ETDictionary_;
};
