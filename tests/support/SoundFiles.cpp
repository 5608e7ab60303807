/*
 * Builds sound files and sound-font banks for tests by two routes. Sine WAVs go through
 * libsndfile, which writes the headers, while the other contents are put together as raw bytes in
 * strings, so their sizes can disagree with the data they describe. WAV bytes nest from number to
 * chunk to file, and the SoundFont writer nests its records the same way with a little-endian
 * builder of its own. The functions share no mutable state and may be called in any order.
 */
#include "support/SoundFiles.hpp"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace sxtest {

namespace {

// Writes one channel of 32-bit float at half of full scale. The header gets the rate cut to a
// whole number, while the frame count and the phase use the rate as given.
void writeSine(const std::filesystem::path &path, double frequency, double seconds, double sampleRate,
               const std::vector<std::pair<int, const char *>> &strings)
{
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Throwing here leaks nothing, because no handle was opened.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    // Strings set before the sound go in a LIST chunk ahead of it.
    for (const auto &[type, text] : strings) {
        sf_set_string(file, type, text);
    }
    // The product is truncated to whole frames: 0.5 s at 44100 Hz gives 22050.
    std::vector<float> samples(std::size_t(seconds * sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The phase comes from the index in double precision, so no rounding error builds up along
        // the file. At 441 Hz and 44100 Hz a period is 100 frames, and frame 25 holds the peak,
        // 0.5.
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate));
    }
    // With one channel a frame is one sample, so the vector's size is the frame count.
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    // Closing finishes the header and frees the handle, so the file is complete once this function
    // returns.
    sf_close(file);
}

} // namespace

void writeSineWav(const std::filesystem::path &path, double frequency, double seconds, double sampleRate)
{
    writeSine(path, frequency, seconds, sampleRate, {});
}

void writeSineWavWithInfo(const std::filesystem::path &path, double frequency, double seconds,
                          double sampleRate)
{
    writeSine(path, frequency, seconds, sampleRate,
              {{SF_STR_TITLE, "A sine"}, {SF_STR_COMMENT, "Half scale."}});
}

// Returns pairs of a label and file contents, three variants of the same bytes. They differ in the
// leading tag and in two size fields, and the runaway entry inside the LIST stays as it is in
// each.
std::vector<std::pair<std::string, std::string>> wavsWithRunawayListEntries()
{
    // RF64, WAVE, then a LIST claiming 876 MB whose fifth entry claims 0xFFFFFFF0 bytes.
    static const unsigned char rf64[] = {
        0x52, 0x46, 0x36, 0x34, 0xff, 0xff, 0xff, 0xff, 0x57, 0x41, 0x56, 0x45, 0x4c, 0x49, 0x53,
        0x54, 0x64, 0x73, 0x36, 0x34, 0x00, 0x00, 0x00, 0xe0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xaa, 0x80, 0x00, 0xf0, 0xff, 0xff, 0xff,
        0xc6, 0x00, 0x00, 0x00, 0x17, 0x74, 0x61, 0xff, 0xff, 0xff, 0xff, 0xf0};
    // The length is passed because the array holds zero bytes, at which a plain C string would
    // end.
    const std::string original(reinterpret_cast<const char *>(rf64), sizeof rf64);
    // Overwrites four bytes at an offset, low byte first: 300 becomes 2c 01 00 00. The string is
    // taken by value, so `original` stays unchanged for the next variant.
    const auto withSize = [](std::string bytes, std::size_t at, std::size_t size) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + std::size_t(i)] = char((size >> (8 * i)) & 0xff);
        }
        return bytes;
    };
    // A RIFF size leaves out the tag and the size field themselves, hence 8 less than the whole.
    std::string riff = withSize(original, 4, original.size() - 8);
    riff.replace(0, 4, "RIFF");
    // In the last variant the LIST size sits at offset 16 and its body starts at 20, so
    // subtracting 20 makes the LIST end exactly with the file.
    return {{"RF64", original},
            {"RIFF", riff},
            {"RF64 whose LIST fits", withSize(original, 16, original.size() - 20)}};
}

// Reads two digits per byte and stops at the terminator, so an odd last digit is dropped: "4142f"
// gives the two bytes 41 42. A pair that does not start as a number makes `std::stoi` throw.
std::string fromHex(const char *hex)
{
    std::string bytes;
    for (const char *c = hex; c[0] && c[1]; c += 2) {
        // The two-character copy keeps `std::stoi` from running on into the following digits.
        bytes += char(std::stoi(std::string(c, 2), nullptr, 16));
    }
    return bytes;
}

// A count of 2^63 is one more than a signed 64-bit integer can hold.
std::string w64WhoseSoundClaims2To63Bytes()
{
    return fromHex(
        "726966662e91cf11a5d628db04c10000b10000000000000077617665f3acd3118cd100c04f8edb8a666d7420f3acd311"
        "8cd100c04f8edb8a300000000000000031000100401f00005906000041000000020040010000000064617461f3acd311"
        "8cd100c04f8edb8a000000000000008001799d1a8742affe6fdb2d8942a30200008994664292b6510180c7614a22491b"
        "198cb6a951f816b44d929244f50a002492c8d6f6126adbb66db7f00c5a72520200");
}

// The adjacent literals join into one string before the call, so the line breaks mean nothing.
// Losing a single digit would shift every later pair by half a byte.
std::string mp3WhoseCountIsAnEstimate()
{
    return fromHex(
        "fffb90640000026f0d529d64c00000000d20a00001179d512c39fa0000000034830000000146db90d54cd344cd1533c2"
        "c31a8f1c941c8f1a4117ad61d21d22d53b1372dff9784100000000408200983e0f83e7e08021ac1f3f940c4a7bfa3cff"
        "29efe8f7f4783e7e5c08086401f7e51ddfd00012183b61b41841e9301809405b1853674c18104011186622b9192d01e3"
        "981220791995c0fd1080a267af028848033982c606c1819606a0180c27bc040154ac0d76303bd549a3f81d2be0635601"
        "ad505d45b81a964000540ca1503286d253afc04860312200c48c0b110300057ff03001436606e206c083f50b85fff0b4"
        "113706ae0c542ba20a87c3fff8c70a0842c3a45ca2e521c2e61737fffe4345ca2e521c39c39c511cd22a5222dfffff93"
        "c62454ba645e36597460551fffd855302100db302300db307c023f301881f6303f42b0381b7e5336610f1b31f8851530"
        "f502c33074424a3084c206308fc1ba303040b04465be983219a181af4ffffffffffffffffff4980b000f980da0829842"
        "60ff982981e31876c3af1d35de629c74293e9940e37998ab214c983661a0985c61fffb9264390ff23909c6077c400000"
        "000d20e0000109ec2b1615f3000000003482800004509859e13d9817a074980420008b000e908ee3f008410b7fffedff"
        "fffffffd1ffff47ffed500002c62a1588c5825168b43a0345631d3d8020431470814bd374cf07e04d88e26064f336e82"
        "8c6a1c32e82e1e225b9864126ae15863af00e8618a40d38c00253c0c88102c3c50205a1019f2006383f87ae27f2745c6"
        "034280c48406c28626f871e44447e1f72440c78e0041216340604301007f9071de789f24cf01518061ca020220d04004"
        "8a06a27f9071a6684f8ef342f8100804410150602c00307059383723fe44cd132ba0995d087f0301837504d8196c2e10"
        "5901eb8624ffefff8b0083c3d418826623c16d14613e0a5458bfffffff3c5d363c5d2f1a974bc8974c912e990620d50e"
        "7c8f7d0eb70396100e693a714a712e90e694a75526f2285a954ac4882610a294304242585b10e73252212852950d7184"
        "fae9d3459a57bab46bb0ab6366bed6cc17a7a1d2a0b3cb3c4a0d034fa81a3d9606aa788b1128f54784588afa8f711751"
        "ee22f3dc444c414d45332e313030aaaaaaaaaafffb9264ac8007116653ee72800400000d20c000000d186d2c3d978000"
        "00003483800004aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaa");
}

// 37 is odd, so multiplying by it modulo 256 visits each byte value once in every 256 steps, and
// 1024 bytes hold each value four times. The sequence starts 11, 48, 85 and first wraps at index
// 7, where 270 becomes 14.
std::string voxOfEveryByte()
{
    std::string bytes(1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char((i * 37 + 11) & 255);
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>> filesClaimingMoreThanTheirBytes()
{
    return {
        {"an NMS ADPCM WAV of a short block",
         fromHex("524946466c00000057415645666d74201200000038000100401f0000041000005200040000006461746146000000054e"
                 "97e02972bb044d96df2871ba034c95de2770b9024b94dd266fb8014a93dc256eb7004992db246db6ff4891da236cb5fe"
                 "4790d9226bb4fd468fd8216ab3fc458ed72069b2")},
        {"a W64 GSM 6.10 file claiming billions of frames",
         fromHex("726966662e91cf11a5d628db04c10000b10000000000000077617665f3acd3118cd100c04f8edb8a666d7420f3acd311"
                 "8cd100c04f8edb8a300000000000000031000100401f00005906000041000000020040010000000064617461f3acd311"
                 "8cd100c04f8edb8adf01000000544ced01799d1a8742affe6fdb2d8942a30200008994664292b6510180c7614a22491b"
                 "198cb6a951f816b44d929244f50a002492c8d6f6126adbb66db7f00c5a72520200")},
    };
}

// Six cases spelled out here are followed by the three runaway LIST variants, whose labels get a
// prefix, as in "LIST entry of gigabytes, RIFF".
std::vector<std::pair<std::string, std::string>> wavsThatHangTheFileLibrary()
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"second format chunk",
         fromHex("524946464800000057415645666d7420100000000100010044ac0000885801000200100066"
                 "6d7420020000004c4953541c000000494e464f7a7a7a7a0000000079797979f0ffffff5151515151515151")},
        {"fact of no bytes",
         fromHex("524946463400000057415645666163740000000001010101"
                 "4c4953541c000000494e464f7a7a7a7a0000000079797979f0ffffff5151515151515151")},
        {"exif inside a LIST", fromHex("5249464620000000574156454c49535414000000657869666"
                                       "56d6e74001000007a7a7a7af8ffffff")},
        {"ds64 table of 2^31 entries",
         fromHex("52463634ffffffff5741564564733634"
                 "1c000000000000000000000040000000000000002000000000000000000000804c4953541c000000494e464f"
                 "7a7a7a7a0000000079797979f0ffffff5151515151515151")},
        {"acid of odd size",
         fromHex("524946464b00000057415645666d7420100000000100010044ac000088580100020010006163696401000000"
                 "0101014c4953541c000000494e464f7a7a7a7a0000000079797979f0ffffff5151515151515151")},
        {"smpl shorter than its fields",
         fromHex("524946466c00000057415645666d7420100000000100010044ac00008858010002001000736d706c00000000"
                 "0000000000000000000000000000000000000000000000000000000000000000000000004c4953541c000000"
                 "494e464f7a7a7a7a0000000079797979f0ffffff5151515151515151")},
    };
    for (auto &[name, bytes] : wavsWithRunawayListEntries()) {
        files.emplace_back("LIST entry of gigabytes, " + name, bytes);
    }
    return files;
}

// Writes the lowest `count` bytes of the value and drops higher ones. With a count of 4, 300 is 2c
// 01 00 00 little-endian and 00 00 01 2c big-endian. The count must not exceed 8, since a 64-bit
// value cannot be shifted by 64 or more.
std::string wavNumber(std::uint64_t value, int count, bool bigEndian)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += char((value >> (8 * (bigEndian ? count - 1 - i : i))) & 0xFF);
    }
    return bytes;
}

// Chunks start on even offsets, so an odd body gets a zero byte that the size field does not
// count: a body of 3 bytes records 3 and takes 12 in total. The id must supply four characters.
std::string wavChunk(const char *id, const std::string &body, bool bigEndian)
{
    const std::string bytes = std::string(id, 4) + wavNumber(body.size(), 4, bigEndian) + body;
    return body.size() % 2 ? bytes + '\0' : bytes;
}

// The size covers "WAVE" and the chunks, so 12 bytes of chunks record 16 in a file of 24. Only the
// form "RIFX" turns this number big-endian; the chunks must already have been built in the
// matching order.
std::string wavFile(const std::string &form, const std::string &chunks)
{
    return form + wavNumber(4 + chunks.size(), 4, form == "RIFX") + "WAVE" + chunks;
}

void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    // Binary mode keeps newline bytes from being translated. The temporary stream closes at the
    // end of the statement, so the file can be read back on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

// Little-endian chunk building.
struct Bytes {
    std::string data;
    void u8(std::uint8_t v) { data += char(v); }
    // The comma operator runs left to right, which puts the low byte first: 0x1234 is stored as 34
    // 12.
    void u16(std::uint16_t v) { u8(std::uint8_t(v)), u8(std::uint8_t(v >> 8)); }
    void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
    // Fills a fixed-width field, cutting the text one short of the width so that a zero always
    // ends it. "EOP" in 20 bytes is three letters and 17 zeros.
    void name(const std::string &text, std::size_t size)
    {
        std::string field = text.substr(0, size - 1);
        field.resize(size, '\0');
        data += field;
    }
    // The size is that of the body without the pad byte, as in `wavChunk`.
    void chunk(const char *id, const std::string &body)
    {
        data += std::string(id, 4);
        u32(std::uint32_t(body.size()));
        data += body;
        if (body.size() % 2) {
            u8(0);
        }
    }
    // The four-letter type belongs to the body, so it adds 4 to the recorded size.
    void list(const char *type, const std::string &body) { chunk("LIST", std::string(type, 4) + body); }
};

} // namespace

// Writes a SoundFont in which every preset plays the same instrument and sample; presets differ in
// name, bank and program. Tables refer to each other by index: preset to bag to generator to
// instrument, then by the same steps to the sample. A record's range ends where the next record's
// begins, so each table closes with a terminal record.
void writeSineSoundFont(const std::filesystem::path &path,
                        const std::vector<std::pair<int, int>> &bankPrograms)
{
    // 44 periods of 100 frames at 44 kHz: a 440 Hz loop, then the 46 zero frames a bank needs.
    constexpr std::uint32_t kRate = 44000, kFrames = 4400;
    Bytes samples;
    for (std::uint32_t i = 0; i < kFrames + 46; ++i) {
        const double v = i < kFrames ? 0.5 * std::sin(2 * std::numbers::pi * double(i) / 100.0) : 0.0;
        // Rounds to 16 bits and keeps the two's complement pattern: the peak 0.5 becomes 16384,
        // and a value of -1 would be stored as 0xFFFF.
        samples.u16(std::uint16_t(std::int16_t(std::lround(v * 32767))));
    }

    Bytes info, ifil, isng, inam;
    ifil.u16(2), ifil.u16(1);
    info.chunk("ifil", ifil.data);
    // The explicit length includes the terminating zero and keeps the body even, 8 bytes here and
    // 6 for the name below.
    info.chunk("isng", std::string("EMU8000\0", 8));
    info.chunk("INAM", std::string("Sines\0", 6));

    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // Counts the bags written so far. After two presets it is 2, which the terminal records use to
    // close the second one's range.
    std::uint16_t bag = 0;
    for (const auto &[bank, program] : bankPrograms) {
        phdr.name("Sine " + std::to_string(bank) + ":" + std::to_string(program), 20);
        phdr.u16(std::uint16_t(program)), phdr.u16(std::uint16_t(bank)), phdr.u16(bag);
        phdr.u32(0), phdr.u32(0), phdr.u32(0);
        // The bag number doubles as the generator index because each bag has exactly one
        // generator. Adding another generator per preset would need a separate count.
        pbag.u16(bag), pbag.u16(0);
        pgen.u16(41), pgen.u16(0); // instrument 0
        ++bag;
    }
    phdr.name("EOP", 20);
    phdr.u16(0), phdr.u16(0), phdr.u16(bag), phdr.u32(0), phdr.u32(0), phdr.u32(0);
    pbag.u16(bag), pbag.u16(0);
    pgen.u16(0), pgen.u16(0);
    // One all-zero record of 10 bytes is the terminal modulator, so the presets have no
    // modulators.
    pmod.data.assign(10, '\0');

    inst.name("Sine", 20), inst.u16(0);
    // The terminal instrument points at bag 1, giving the real one a single zone, bag 0.
    inst.name("EOI", 20), inst.u16(1);
    ibag.u16(0), ibag.u16(0);
    // Generator index 2 closes that zone after its two generators.
    ibag.u16(2), ibag.u16(0);
    igen.u16(54), igen.u16(1); // loop continuously
    // The sample generator has to come last in its zone, so any further generator belongs above
    // this line.
    igen.u16(53), igen.u16(0); // sample 0
    igen.u16(0), igen.u16(0);
    imod.data.assign(10, '\0');

    shdr.name("sine", 20);
    // Start, end, loop start, loop end and rate, with ends one past the last frame. The loop holds
    // whole periods, so it joins without a jump, and the 46 zero frames stay outside it.
    shdr.u32(0), shdr.u32(kFrames), shdr.u32(0), shdr.u32(kFrames), shdr.u32(kRate);
    // Key 69 is the A at 440 Hz, which matches 44000 / 100, so that key plays the sample at its
    // recorded pitch. The final 1 marks a mono sample.
    shdr.u8(69), shdr.u8(0), shdr.u16(0), shdr.u16(1);
    shdr.name("EOS", 20);
    shdr.u32(0), shdr.u32(0), shdr.u32(0), shdr.u32(0), shdr.u32(0), shdr.u8(0), shdr.u8(0), shdr.u16(0),
        shdr.u16(0);

    Bytes sdta, pdta;
    sdta.chunk("smpl", samples.data);
    // The SoundFont format fixes the order of these nine chunks.
    pdta.chunk("phdr", phdr.data), pdta.chunk("pbag", pbag.data), pdta.chunk("pmod", pmod.data);
    pdta.chunk("pgen", pgen.data), pdta.chunk("inst", inst.data), pdta.chunk("ibag", ibag.data);
    pdta.chunk("imod", imod.data), pdta.chunk("igen", igen.data), pdta.chunk("shdr", shdr.data);
    Bytes body, file;
    body.list("INFO", info.data);
    body.list("sdta", sdta.data);
    body.list("pdta", pdta.data);
    // The form type counts towards the RIFF size, just as a list's type does.
    file.chunk("RIFF", "sfbk" + body.data);
    std::ofstream(path, std::ios::binary) << file.data;
}

} // namespace sxtest
