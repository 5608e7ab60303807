/*
 * Passes the manager's engine to the free function of the same name; the leading :: is needed
 * because this method hides it.
 */
#include "Sonorix/Internals/AVAudioEngine+Sonorix.hpp"
#include "Sonorix/Internals/SXManager.hpp"

void SXManager::renderToFile(AVAudioFile &audioFile, AVAudioFrameCount maximumFrameCount, double duration,
                             const std::function<void()> &prerender,
                             const std::function<void(double)> &progress)
{
    ::renderToFile(*engine(), audioFile, maximumFrameCount, duration, prerender, progress);
}
