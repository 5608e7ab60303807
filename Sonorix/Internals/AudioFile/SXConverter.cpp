/*
 * Holds what the conversion paths share and the choice between them. start() checks the locations
 * and the input extension, then picks a path from whether each extension counts as compressed, and
 * moves the handler into it. Extensions are compared through one lower-casing helper, so their
 * case in the location doesn't matter. The paths call the location check again because they can
 * also be called directly.
 */
#include "Sonorix/Internals/AudioFile/SXConverter.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercased(std::string text)
{
    // Taking an unsigned char matters: std::tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

std::string SXConverterExtension(const SXConverter::URL &url)
{
    std::string ext = url.extension().string();
    // The empty test is needed because substr(1) throws on an empty string. "take.WAV" gives
    // "wav", and a name without an extension gives "".
    return lowercased(ext.empty() ? ext : ext.substr(1));
}

SXConverter::SXConverter(std::optional<URL> inputURL, std::optional<URL> outputURL, std::optional<Options> options)
    : inputURL_(std::move(inputURL)), outputURL_(std::move(outputURL)), options_(std::move(options))
{
}

SXConverter::~SXConverter() = default;

std::shared_ptr<SXConverter> SXConverter::make(std::optional<URL> inputURL, std::optional<URL> outputURL,
                                               std::optional<Options> options)
{
    // Plain new, since std::make_shared can't reach the protected constructor.
    return std::shared_ptr<SXConverter>(new SXConverter(std::move(inputURL), std::move(outputURL), std::move(options)));
}

const std::vector<std::string> &SXConverter::outputFormats()
{
    static const std::vector<std::string> formats = {"wav", "aif", "caf", "m4a"};
    return formats;
}

const std::vector<std::string> &SXConverter::inputFormats()
{
    // Built once, on the first call, from the output formats, so a word added there is accepted as
    // input too.
    static const std::vector<std::string> formats = [] {
        std::vector<std::string> list = outputFormats();
        for (const char *ext : {"mp3", "snd", "au", "sd2", "aiff", "aifc", "aac", "mp4", "m4v", "mov", ""}) {
            list.emplace_back(ext);
        }
        return list;
    }();
    return formats;
}

bool SXConverter::hasCompressedExtension(const URL &url)
{
    const std::string ext = SXConverterExtension(url);
    // This list steers start(). "aac" is not in it, so an .aac input with an .m4a output takes the
    // asset path and not the exporter.
    for (const char *compressed : {"m4a", "mp3", "mp4", "m4v", "mpg"}) {
        if (ext == compressed) {
            return true;
        }
    }
    return false;
}

NSError SXConverter::converterError(const std::string &message, std::int64_t code)
{
    return NSError(SXConverterErrorDomain, code, {{NSLocalizedDescriptionKey, message}});
}

bool SXConverter::checkLocations(const CompletionHandler &completionHandler) const
{
    // With both locations missing, only the input is reported. The result is false even when there
    // is no handler to tell.
    const char *problem = !inputURL_ ? "Input file can't be nil." : !outputURL_ ? "Output file can't be nil." : nullptr;
    if (problem && completionHandler) {
        completionHandler(converterError(problem));
    }
    return problem == nullptr;
}

std::string SXConverter::formatWord() const
{
    if (options_ && options_->format) {
        return *options_->format;
    }
    // Dereferences the output location, so checkLocations() must have passed first.
    return SXConverterExtension(*outputURL_);
}

void SXConverter::start(CompletionHandler completionHandler)
{
    if (!checkLocations(completionHandler)) {
        return;
    }
    const auto &inputs = inputFormats();
    if (std::find(inputs.begin(), inputs.end(), SXConverterExtension(*inputURL_)) == inputs.end()) {
        if (completionHandler) {
            completionHandler(converterError("The input file format isn't able to be processed."));
        }
        return;
    }
    const bool inputCompressed = hasCompressedExtension(*inputURL_);
    const bool outputCompressed = hasCompressedExtension(*outputURL_);
    // The options have no say in the choice. "a.mp3" to "b.m4a" is exported, "a.wav" to "b.m4a"
    // goes through the asset path, and "a.mp4" to "b.wav" becomes linear PCM.
    if (inputCompressed && outputCompressed) {
        convertCompressed(std::move(completionHandler));
    } else if (outputCompressed) {
        convertAsset(std::move(completionHandler));
    } else {
        convertToPCM(std::move(completionHandler));
    }
}
