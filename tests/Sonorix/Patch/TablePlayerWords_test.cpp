// Table generators make their tables in create mode only; the readers, recorder and players
// sound like their modules; ftsum's range rules.

#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/SpectralPlayback.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace patchtest;

// Looks a table up by name and turns a failed search into nullptr. The failed search also prints a
// message, which matters to tests that compare the printed text.
sp_ftbl *found(Interpreter &in, const char *name)
{
    sp_ftbl *ft = nullptr;
    return patcher_ftmap_search(in.pd(), name, &ft) == PATCH_OK ? ft : nullptr;
}

TEST(PatchTableWords, PlayersSoundLikeTheirModules)
{
    // In the row programs a number before "p" names a register the driver fills: "0 p" is the
    // signal, "1 p" the trigger and "2 p" the init-time argument. The bare side has to set the
    // same values by hand.
    checkRows({
        {"tabread", "'t' 4096 gen_sine", "0 p 1 0.25 2 't' tabread", 1, 0, "1 0.25 2 't' tabread",
         "Not enough arguments for tabread\n",
         [](sp_data *sp) {
             Table t(sp, 4096, sine);
             return drive<sp_tabread>(sp, sp_tabread_create, sp_tabread_destroy,
                                      [&](auto *r) { sp_tabread_init(sp, r, t.ft, 1); },
                                      [&](auto *r, int n, float *o) {
                                          // The fields are set again for each sample in the order
                                          // the program pushes them: signal, 1, 0.25, 2. The last
                                          // 1 given to init is the same mode.
                                          r->index = signal(n), r->mode = 1, r->offset = 0.25f, r->wrap = 2;
                                          sp_tabread_compute(sp, r, nullptr, o);
                                      });
         }},
        {"tblrec", "'r' 512 zeros", "0 p 1 p 'r' tblrec", 1, 0, "1 p 'r' tblrec", "Init: not enough arguments for tblrec\n",
         [](sp_data *sp) {
             // The empty fill leaves the table as sp_ftbl_create made it, the counterpart of
             // "zeros" in the setup.
             Table t(sp, 512, [](sp_data *, sp_ftbl *) {});
             return drive<sp_tblrec>(sp, sp_tblrec_create, sp_tblrec_destroy, [&](auto *r) { sp_tblrec_init(sp, r, t.ft); },
                                     [&](auto *r, int n, float *o) {
                                         // The module reads its input and trigger through
                                         // pointers, so both need a variable to live in during the
                                         // call.
                                         float in = signal(n), tr = trigger(n);
                                         sp_tblrec_compute(sp, r, &in, &tr, o);
                                     });
         }},
        {"slice", "'st' '0 100 300' gen_vals 'au' 1024 gen_sine", "1 p 2 'st' 'au' slice", 1, 0, "2 'st' 'au' slice",
         "Not enough arguments for slice\n",
         [](sp_data *sp) {
             // Created with one point although the string has three values; sp_gen_vals fits the
             // table to the string.
             Table st(sp, 1, [](sp_data *s, sp_ftbl *ft) { sp_gen_vals(s, ft, "0 100 300"); });
             Table au(sp, 1024, sine);
             return drive<sp_slice>(sp, sp_slice_create, sp_slice_destroy,
                                    [&](auto *r) { sp_slice_init(sp, r, st.ft, au.ft); },
                                    [&](auto *r, int n, float *o) {
                                        // Entry 2 of '0 100 300', counted from 0, is the slice
                                        // that starts at 300. It matches the literal 2 in the
                                        // program.
                                        r->id = 2;
                                        float tr = trigger(n);
                                        sp_slice_compute(sp, r, &tr, o);
                                    });
         }},
        {"mincer", "'s' 4096 gen_sine", "0.05 0.7 1.5 2 p 's' mincer", 1, 512, "0.7 1.5 512 's' mincer",
         "Not enough arguments for mincer\n",
         [](sp_data *sp) {
             Table s(sp, 4096, sine);
             return drive<sp_mincer>(sp, sp_mincer_create, sp_mincer_destroy,
                                     [&](auto *r) { sp_mincer_init(sp, r, s.ft, 512); },
                                     [&](auto *r, int, float *o) {
                                         r->time = 0.05f, r->amp = 0.7f, r->pitch = 1.5f;
                                         sp_mincer_compute(sp, r, nullptr, o);
                                     });
         }},
        {"paulstretch", "'s' 4096 gen_sine", "3 0.05 's' paulstretch", 1, 0, "0.05 's' paulstretch",
         "Not enough arguments for paulstretch\n",
         [](sp_data *sp) {
             Table s(sp, 4096, sine);
             return drive<sp_paulstretch>(sp, sp_paulstretch_create, sp_paulstretch_destroy,
                                          [&](auto *r) { sp_paulstretch_init(sp, r, s.ft, 0.05f, 3); },
                                          [&](auto *r, int, float *o) {
                                              // The same 3 that init got, written for each sample
                                              // because the program also pushes it in each pass.
                                              r->stretch = 3;
                                              sp_paulstretch_compute(sp, r, nullptr, o);
                                          });
         }},
    });
}

TEST(PatchTableWords, GeneratorsMakeTheirTablesInCreateModeOnly)
{
    Interpreter in;
    // Order matters within the program: 'v' must exist before gen_padsynth names it, and 's'
    // before scrambler does, since both look up their source table while parsing.
    ASSERT_EQ(in.parse("'v' '1 2 3' gen_vals 'z' 4 zeros 's' 64 gen_sine 'l' 5 '0 0 4 1' gen_line "
                       "'c' 16 '1 1 0' gen_composite 'ss' 32 '1 0.5' gen_sinesum 'r' 8 '1 0.5 2 0.5' gen_rand "
                       "'p' 256 100 40 'v' gen_padsynth 'x' 's' scrambler"),
              PATCH_OK)
        << in.messages();
    // The generators take their arguments off the stack and push nothing in return.
    EXPECT_EQ(in.numbers(), std::vector<float>{});
    sp_ftbl *v = found(in, "v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 3u);
    EXPECT_EQ((std::vector<float>(v->table, v->table + 3)), (std::vector<float>{1, 2, 3}));
    sp_ftbl *z = found(in, "z");
    ASSERT_NE(z, nullptr);
    // Five values are read from a table of four points: the fifth is the guard point after the
    // last one, which has to be 0 too.
    EXPECT_EQ((std::vector<float>(z->table, z->table + 5)), (std::vector<float>(5, 0.0f)));
    for (const char *name : {"s", "l", "c", "ss", "r", "p", "x"})
        EXPECT_NE(found(in, name), nullptr) << name;
    in.messages();
    in.init();
    in.clearStack();
    // The stack was cleared after init, so the number check covers this pass alone, while the
    // message check below covers init as well.
    in.compute();
    EXPECT_EQ(in.numbers(), std::vector<float>{});
    EXPECT_EQ(in.messages(), "");
}

TEST(PatchTableWords, FailuresLeaveTheNameFree)
{
    // Each program fails for its own reason: three numbers can't form position and value pairs for
    // gen_line, a source table 'none' doesn't exist, or the size is above the limit. The last
    // column is the table that must not be left behind.
    struct Case {
        const char *program, *messages, *name;
    } cases[] = {
        {"'l' 8 '0 1 2' gen_line", "There was an issue creating the line ftable \"l\".\ngen_line returned an error.\n",
         "l"},
        {"'p' 64 100 40 'none' gen_padsynth",
         "Could not find an ftable match for none.\ngen_padsynth returned an error.\n", "p"},
        {"'x' 'none' scrambler", "Could not find an ftable match for none.\nscrambler: could not find ftable none", "x"},
        {"'big' 100000 zeros", "zeros: size out of range\nzeros returned an error.\n", "big"},
    };
    for (const auto &c : cases) {
        Interpreter in;
        // The limit has to be set before parsing, which is when tables are made. 100000 points
        // exceed 65536; the sizes in the other rows stay below it.
        in.pd()->max_table_size = 65536;
        in.parse(c.program);
        // The text is read before the search below, which would print a message of its own.
        EXPECT_EQ(in.messages(), c.messages) << c.program;
        // The search is expected to fail and print, so the log goes to a temporary file for its
        // duration.
        std::FILE *quiet = std::tmpfile();
        in.pd()->log = quiet;
        EXPECT_EQ(found(in, c.name), nullptr) << c.program;
        std::fclose(quiet);
        // The log still points at the closed file until this line, so nothing may use the
        // interpreter between the two statements.
        in.pd()->log = in.pd()->patch.stack.messages;
    }
    // Each program is one argument short. gen_padsynth, for example, gets a name, a size, 100 and
    // a table, but not the number between the last two. The openings of the messages differ from
    // word to word, so they are spelled out.
    for (const auto &[program, message] :
         {std::pair{"'a' gen_sine", "Init: not enough arguments for gen_sine\n"},
          std::pair{"'a' gen_vals", "Init: not enough arguments for gen_vals\n"},
          std::pair{"'a' 4 gen_rand", "gen_rand: not enough arguments for gen_rand\n"},
          std::pair{"'a' 4 gen_composite", "composite: not enough arguments for gen_composite\n"},
          std::pair{"'a' 4 100 'v' gen_padsynth", "Padsynth: not enough arguments for gen_padsynth\n"},
          std::pair{"'a' zeros", "Init: not enough arguments for zeros\n"}}) {
        Interpreter in;
        EXPECT_EQ(in.parse(program), PATCH_NOTOK) << program;
        // Takes the text after the last space: "'a' 4 gen_rand" gives "gen_rand". The program must
        // therefore end with the word and no trailing space.
        const std::string word = std::string(program).substr(std::string(program).rfind(' ') + 1);
        EXPECT_EQ(in.messages(), message + word + " returned an error.\n");
    }
}

TEST(PatchTableWords, FtsumIsInclusiveOrderedAndStopsAtTheGuardPoint)
{
    // The points are 1 2 4 8 with 16 in the guard point, index 4. "2 0" is put in order and sums 1
    // + 2 + 4 = 7. "1 99" stops at index 4 and gives 30, "-5 0" starts at 0 and gives 1, and "99
    // 98" lies wholly past the end and gives 0.
    struct Case {
        const char *indices;
        float sum;
    } cases[] = {{"2 0", 1 + 2 + 4}, {"0 2", 7}, {"3 3", 8}, {"1 99", 2 + 4 + 8 + 16}, {"-5 0", 1}, {"99 98", 0}};
    for (const auto &c : cases) {
        Interpreter in;
        ASSERT_EQ(in.parse(std::string("'t' '1 2 4 8' gen_vals ") + c.indices + " 't' ftsum"), PATCH_OK);
        // Written after parse, which fills the table. Later passes don't fill it again, so the 16
        // is still there in compute.
        found(in, "t")->table[4] = 16; // the guard point
        // Create and init push a placeholder 0, and the sum appears in compute alone.
        EXPECT_EQ(in.numbers(), std::vector<float>{0});
        in.clearStack();
        in.init();
        EXPECT_EQ(in.numbers(), std::vector<float>{0});
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), std::vector<float>{c.sum}) << c.indices;
    }
    Interpreter bad;
    // The index 0 is one argument too few and the table doesn't exist either; a single message
    // covers it.
    EXPECT_EQ(bad.parse("0 'none' ftsum"), PATCH_NOTOK);
    EXPECT_EQ(bad.messages(), "Invalid arguments for ftsum.\nftsum returned an error.\n");
}

TEST(PatchTableWords, TblrecLeavesTheInputInCreateAndInit)
{
    Interpreter in;
    // Both the input 0.625 and the trigger 1 are taken and the input is put back. 0.625 is exact
    // in binary, so comparing for equality is sound.
    ASSERT_EQ(in.parse("'r' 16 zeros 0.625 1 'r' tblrec"), PATCH_OK);
    EXPECT_EQ(in.numbers(), std::vector<float>{0.625f});
    in.clearStack();
    in.init();
    EXPECT_EQ(in.numbers(), std::vector<float>{0.625f});
    Interpreter unknown;
    EXPECT_EQ(unknown.parse("0.5 1 'none' tblrec"), PATCH_NOTOK);
    EXPECT_EQ(unknown.messages(), "Could not find an ftable match for none.\ntblrec: could not find table 'none'\n"
                                  "tblrec returned an error.\n");
}

TEST(PatchTableWords, NsmpSoundsLikeItsModule)
{
    // The file has to stay on disk until checkRows returns, because the word and the bare module
    // each open it.
    const std::string index = testing::TempDir() + "patch_nsmp_index.ini";
    std::FILE *f = std::fopen(index.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The second section starts at 0.003 s and lasts 0.004 s. At 44100 Hz that is from about frame
    // 132 to frame 309, inside the table of 1024 points.
    std::fputs("[one]\npos = 0\nsize = 0.002\n[two]\npos = 0.003\nsize = 0.004\n", f);
    std::fclose(f);
    checkRows({
        {"nsmp", "'t' 1024 gen_sine", "1 p 1 44100 '" + index + "' 't' nsmp", 1, 0, "1 44100 '" + index + "' 't' nsmp",
         "Invalid arguments for nsmp.\n",
         [&](sp_data *sp) {
             Table t(sp, 1024, sine);
             return drive<sp_nsmp>(sp, sp_nsmp_create, sp_nsmp_destroy,
                                   [&](auto *r) { sp_nsmp_init(sp, r, t.ft, 44100, index.c_str()); },
                                   [&](auto *r, int n, float *o) {
                                       // Sections count from 0, so 1 selects [two], as the second
                                       // number in the program does.
                                       r->index = 1;
                                       float tr = trigger(n);
                                       sp_nsmp_compute(sp, r, &tr, o);
                                   });
         }},
    });
    std::remove(index.c_str());
}

TEST(PatchTableWords, NsmpIsRefusedInASandboxAndReportsAMissingIndex)
{
    Interpreter boxed;
    // Set before parse, because the word opens its index file in create mode. The refusal comes
    // first, so no message about opening 'index.ini' appears.
    boxed.pd()->sandbox = 1;
    EXPECT_EQ(boxed.parse("'t' 64 zeros 1 0 44100 'index.ini' 't' nsmp"), PATCH_NOTOK);
    EXPECT_EQ(boxed.messages(), "nsmp: not allowed here\nnsmp returned an error.\n");
    Interpreter open;
    EXPECT_EQ(open.parse("'t' 64 zeros 1 0 44100 '/nonexistent/index.ini' 't' nsmp"), PATCH_NOTOK);
    // Searches for the line instead of comparing the whole text, which may hold further messages.
    EXPECT_NE(open.messages().find("nsmp: there was an error opening the files\n"), std::string::npos);
}

} // namespace
