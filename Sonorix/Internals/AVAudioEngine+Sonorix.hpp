#pragma once

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"

#include <functional>
#include <memory>

/// Renders what the engine plays into the file, faster than real time, until the file's frame
/// position reaches `duration` seconds at its processing rate; the file's processing format is
/// the rendering format. `prerender` runs once the engine has started, before the first render;
/// `progress` after every buffer written, with the fraction reached. The engine ends stopped,
/// in the mode it was in before (also when an error is thrown). Throws errors of domain
/// "AVAudioEngine ext", code 1, and the platform's own.
void renderToFile(AVAudioEngine &engine, AVAudioFile &audioFile, AVAudioFrameCount maximumFrameCount,
                  double duration, const std::function<void()> &prerender = {},
                  const std::function<void(double)> &progress = {});

/// Connects with the engine's format, `SXSettings::audioFormat()`.
void connect(AVAudioEngine &engine, const std::shared_ptr<AVAudioNode> &node1,
             const std::shared_ptr<AVAudioNode> &node2);
