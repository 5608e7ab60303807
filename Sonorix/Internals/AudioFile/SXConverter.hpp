#pragma once

#include "Platform/Foundation/NSError.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVAssetReader;

/// Turns one audio file into another. The two locations' extensions choose the path: both
/// compressed, the platform's exporter writes M4A; only the output compressed, the asset
/// reader and writer copy into WAV, AIFF, CAF or AAC in M4A; otherwise the extended audio file
/// services convert to integer linear PCM synchronously. The handler gets no error on success.
class SXConverter : public std::enable_shared_from_this<SXConverter> {
  public:
    using URL = std::filesystem::path;
    using CompletionHandler = std::function<void(const std::optional<NSError> &)>;

    struct Options {
        /// Output format word ("wav", "aif", "caf", "m4a", case as written); none: the output
        /// extension, lower-cased.
        std::optional<std::string> format;
        std::optional<double> sampleRate;
        std::optional<std::uint32_t> bitDepth;
        std::optional<std::uint32_t> channels;
        /// Linear PCM output of the asset path only.
        std::optional<bool> isInterleaved;
        /// Whether the asset path may replace a file at the output location.
        bool eraseFile = true;

        /// AAC bit rate; never below 64,000.
        std::uint32_t bitRate() const { return bitRate_; }
        void setBitRate(std::uint32_t bitRate) { bitRate_ = bitRate < 64'000 ? 64'000 : bitRate; }

      private:
        std::uint32_t bitRate_ = 128'000;
    };

    static std::shared_ptr<SXConverter> make(std::optional<URL> inputURL, std::optional<URL> outputURL,
                                             std::optional<Options> options = std::nullopt);
    virtual ~SXConverter();

    const std::optional<URL> &inputURL() const { return inputURL_; }
    void setInputURL(std::optional<URL> url) { inputURL_ = std::move(url); }
    const std::optional<URL> &outputURL() const { return outputURL_; }
    void setOutputURL(std::optional<URL> url) { outputURL_ = std::move(url); }
    const std::optional<Options> &options() const { return options_; }
    void setOptions(std::optional<Options> options) { options_ = std::move(options); }

    /// Checks the locations and hands the work to one path. The handler may run before this
    /// returns (every check, every setup failure, the whole linear-PCM path).
    virtual void start(CompletionHandler completionHandler = {});

    /// "wav", "aif", "caf", "m4a".
    static const std::vector<std::string> &outputFormats();
    /// The output formats, then "mp3", "snd", "au", "sd2", "aiff", "aifc", "aac", "mp4",
    /// "m4v", "mov" and "" (no extension).
    static const std::vector<std::string> &inputFormats();

    // The paths; each begins with the location checks of `start`.
    virtual void convertCompressed(CompletionHandler completionHandler);
    virtual void convertAsset(CompletionHandler completionHandler);
    virtual void convertToPCM(CompletionHandler completionHandler);

    /// m4a, mp3, mp4, m4v, mpg, in any case.
    static bool hasCompressedExtension(const URL &url);
    /// Domain `SXConverterErrorDomain`, the code, the message as its description.
    static NSError converterError(const std::string &message, std::int64_t code = 1);

    /// The reader of the latest asset-path run.
    std::shared_ptr<AVAssetReader> reader() const { return reader_; }

  protected:
    SXConverter(std::optional<URL> inputURL, std::optional<URL> outputURL, std::optional<Options> options);

  private:
    friend struct SXConverterAssetRun;
    /// Reports the first missing location; false then.
    bool checkLocations(const CompletionHandler &completionHandler) const;
    /// `Options.format`, else the output extension lower-cased.
    std::string formatWord() const;

    std::optional<URL> inputURL_;
    std::optional<URL> outputURL_;
    std::optional<Options> options_;
    std::shared_ptr<AVAssetReader> reader_;
};

/// The location's extension without its dot, lower-cased.
std::string SXConverterExtension(const SXConverter::URL &url);

inline const std::string SXConverterErrorDomain = "io.sonorix.SXConverter";
