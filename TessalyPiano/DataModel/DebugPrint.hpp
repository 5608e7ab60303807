#pragma once

#include <functional>
#include <string>

/// Writes one diagnostic line, "deboog: " followed by the text, to standard output.
void debugPrint(const std::string &text);

/// Sends the diagnostic lines (whole, prefix included) elsewhere; an empty function restores
/// standard output. For tests.
void setDebugPrintSink(std::function<void(const std::string &line)> sink);
