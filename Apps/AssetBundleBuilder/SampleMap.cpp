/*
 * Builds the sample names, key ranges and SFZ text that tie each recorded root to the keys it
 * plays.
 */
#include "Apps/AssetBundleBuilder/SampleMap.hpp"

namespace SampleMap {

std::string noteName(int note)
{
    static const char *const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    // Key 21 gives index 9 and octave 21 / 12 - 1 = 0, so "A0"; key 60 gives "C4".
    return names[note % 12] + std::to_string(note / 12 - 1);
}

std::pair<int, int> keyRange(int root)
{
    // Root 24 plays 23 to 25 and root 27 plays 26 to 28, so ranges meet without gap or overlap;
    // 108 reaches up to 127 because 111 would pass the highest root.
    return {root == lowestRoot ? 0 : root - 1, root + rootStep > highestRoot ? 127 : root + 1};
}

std::string sfzText(const std::string &title, const std::vector<Region> &regions)
{
    std::string text = "// " + title + "\n// Written by tessaly-assets.\n<global>\n";
    for (const auto &r : regions) {
        text += "<region> lokey=" + std::to_string(r.lowKey) + " hikey=" + std::to_string(r.highKey) +
                " pitch_keycenter=" + std::to_string(r.root) + " lovel=" + std::to_string(r.lowVelocity) +
                " hivel=" + std::to_string(r.highVelocity);
        if (r.loopEnd > r.loopStart) {
            text += " loop_mode=loop_continuous loop_start=" + std::to_string(r.loopStart) +
                    " loop_end=" + std::to_string(r.loopEnd);
        } else {
            text += " loop_mode=no_loop";
        }
        text += " sample=" + r.sample + "\n";
    }
    return text;
}

} // namespace SampleMap
