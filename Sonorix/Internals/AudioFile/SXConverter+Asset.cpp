#include "Sonorix/Internals/AudioFile/SXConverter.hpp"
#include "Sonorix/Internals/SXLog.hpp"

void SXConverter::convertCompressed(CompletionHandler completionHandler)
{
    if (!checkLocations(completionHandler)) {
        return;
    }
    SXLog({"Converting to AVAssetExportPresetAppleM4A with default settings."});
    // No exporter can be made here: say so rather than stay silent.
    if (completionHandler) {
        completionHandler(converterError("Unable to create the export session."));
    }
}

void SXConverter::convertAsset(CompletionHandler completionHandler)
{
    if (!checkLocations(completionHandler)) {
        return;
    }
    const std::string word = formatWord();
    SXLog({"Converting Asset to " + word});
    if (completionHandler) {
        completionHandler(converterError("The output file format isn't able to be produced by this class."));
    }
}
