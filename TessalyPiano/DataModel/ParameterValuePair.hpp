#pragma once

#include "TessalyPiano/DataModel/PresetJSON.hpp"

#include <optional>
#include <string>

/// One stored parameter value of a preset. Never changed after it is made.
class ParameterValuePair {
  public:
    ParameterValuePair(std::string identifier, float value)
        : identifier_(std::move(identifier)), value_(value)
    {
    }

    const std::string &identifier() const { return identifier_; }
    float value() const { return value_; }

    /// The lenient reader of the dictionary form: nothing without a text identifier or a usable value.
    static std::optional<ParameterValuePair> fromDictionary(const PresetJSON &dictionary);

    /// {"identifier":…,"value":…}; throws when the value is not finite, which JSON cannot hold.
    PresetJSON toJSON() const;
    /// Strict reader; throws PresetDecodingError. Nothing when the value is not finite.
    static std::optional<ParameterValuePair> fromJSON(const PresetJSON &json);

  private:
    std::string identifier_;
    float value_;
};
