// Writes the MIDI files the whole-process comparison renders: the piano's demo piece, a dense
// passage of the given length and a pedalled piece of three minutes.
// Usage: tessaly-bench-midi FOLDER [SECONDS]

#include "DemoPiece.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
bool write(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tessaly-bench-midi FOLDER [SECONDS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const double seconds = argc == 3 ? std::atof(argv[2]) : 60.0;
    if (!(seconds > 0 && seconds <= 3600)) {
        std::fprintf(stderr, "tessaly-bench-midi: SECONDS must be above 0 and at most 3600\n");
        return 2;
    }
    if (!write(folder / "demo.mid", TessalyRender::demoPieceMIDIFile()) ||
        !write(folder / "dense.mid", TessalyRender::densePassageMIDIFile(seconds)) ||
        !write(folder / "pedalled.mid", TessalyRender::pedalledPieceMIDIFile(180.0))) {
        std::fprintf(stderr, "tessaly-bench-midi: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
