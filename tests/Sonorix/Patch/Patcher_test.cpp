// The interpreter's machinery: passes and run modes, the stack and its error flag, the word
// dictionary, program text in strings and files, writing a program back, recompiling live.

#include "Sonorix/Patch/PatchWords.hpp"
#include "tests/Sonorix/Patch/PatchFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using patchtest::Interpreter;
using Numbers = std::vector<float>;

// Drives the interpreter through its passes and compares what is left on the stack, in the
// registers, in the message file and in the program written back. A parse already runs the program
// once, so the stack holds results before any later pass, and a test that looks at one pass
// empties the stack first. Reading the messages consumes them, so a check covers only what was
// written since the previous one. Where a looped case can raise the stack's error flag, the loop
// builds a fresh interpreter, because a raised flag would silence the next case.
TEST(PatchPasses, NumbersArePushedInEveryModeButDestroy)
{
    Interpreter in;
    ASSERT_EQ(in.parse("1 2"), PATCH_OK);
    EXPECT_EQ(in.numbers(), (Numbers{1, 2}));
    in.init();
    EXPECT_EQ(in.numbers(), (Numbers{1, 2, 1, 2}));
    in.compute();
    in.compute();
    // Passes do not empty the stack: parse, init and two computes leave 4 x 2 = 8 entries. With a
    // limit of 32, sixteen such passes would fill it.
    EXPECT_EQ(in.numbers(), (Numbers{1, 2, 1, 2, 1, 2, 1, 2}));
    in.stack().error = 1; // a destroy pass starts clean whatever came before
    patcher_compute(in.pd(), PATCH_DESTROY);
    // Zero entries shows two things: destroy drops the eight already there, and number steps push
    // none in this mode.
    EXPECT_EQ(in.stack().pos, 0);
    EXPECT_EQ(in.stack().error, 0u);
}

TEST(PatchPasses, StringsArePushedInInitOnlyAndAnEmptyProgramPushesNothing)
{
    Interpreter in;
    // No program has been parsed yet, so this pass walks an empty list.
    in.compute();
    EXPECT_EQ(in.stack().pos, 0);
    ASSERT_EQ(in.parse("'text'"), PATCH_OK);
    // The parse itself pushed the string; without this the zero below would not show what compute
    // does.
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.stack().pos, 0);
    in.init();
    ASSERT_EQ(in.stack().pos, 1);
    EXPECT_STREQ(in.stack().stack[0].sval, "text");
}

TEST(PatchPasses, AfterInitTheRegistersAreZeroAndTheLogIsStandardError)
{
    // Built by hand because Interpreter points the log at its own file right after init, which
    // would hide the default checked below.
    auto pd = std::make_unique<patcher_data>();
    patcher_register(pd.get());
    // A nonzero fill, so that the zeros below have to come from patcher_init and not from the
    // allocation.
    for (float &p : pd->p)
        p = 7.0f;
    patcher_init(pd.get());
    for (float p : pd->p)
        EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(pd->log, stderr);
    EXPECT_EQ(pd->patch.nfunc, PATCH_WORD_COUNT);
    patcher_clean(pd.get());
}

// --- stack

TEST(PatchStack, TheThirtyThirdPushFailsAndRaisesTheFlag)
{
    Interpreter in;
    auto &s = in.stack();
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(patch_stack_push_float(&s, float(i)), PATCH_OK);
    EXPECT_EQ(patch_stack_push_float(&s, 32.0f), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "Stack limit of 32 reached, cannot push float value.\n");
    // The flag blocks pops as well: the answer is the fallback 0 although the top entry holds 31,
    // and the position stays at 32.
    EXPECT_EQ(patch_stack_pop_float(&s), 0.0f);
    EXPECT_EQ(s.pos, 32);
    EXPECT_EQ(in.messages(), ""); // once raised, the flag silences the stack
}

TEST(PatchStack, PopsOfTheWrongKindFailAndLeaveTheEntry)
{
    Interpreter in;
    auto &s = in.stack();
    // The fallback 0 looks like a real pushed zero, so only the message and the flag tell the two
    // apart.
    EXPECT_EQ(patch_stack_pop_float(&s), 0.0f);
    EXPECT_EQ(in.messages(), "Stack is empty.\n");
    // Resets the flag too; left raised, it would keep the next failure from writing its message.
    patch_stack_init(&s);
    patch_stack_push_string(&s, "x");
    EXPECT_EQ(patch_stack_pop_float(&s), 0.0f);
    EXPECT_EQ(in.messages(), "Value is not a float.\n");
    EXPECT_EQ(s.pos, 1);
    patch_stack_init(&s);
    patch_stack_push_float(&s, 1.0f);
    EXPECT_EQ(patch_stack_pop_string(&s), nullptr);
    EXPECT_EQ(in.messages(), "Value is not a string.\n");
}

TEST(PatchStack, ArgumentFormatsMatchTheTopOfTheStack)
{
    // A format reads bottom to top and covers only as many entries as it has letters. With 1.0
    // below "s", fs fits and sf does not, s looks at the top alone, n accepts either kind, nnn
    // asks for three of two entries, and an empty format asks for nothing.
    struct Case {
        const char *format;
        int expected;
    } cases[] = {{"fs", PATCH_OK}, {"sf", PATCH_NOTOK}, {"nn", PATCH_OK}, {"s", PATCH_OK},
                 {"f", PATCH_NOTOK}, {"nnn", PATCH_NOTOK}, {"", PATCH_OK}};
    for (const auto &c : cases) {
        Interpreter in;
        patch_stack_push_float(&in.stack(), 1.0f);
        patch_stack_push_string(&in.stack(), "s");
        EXPECT_EQ(patch_check_args(&in.stack(), c.format), c.expected) << c.format;
        EXPECT_EQ(in.stack().error != 0, c.expected != PATCH_OK) << c.format;
        EXPECT_EQ(in.stack().pos, 2); // nothing popped
    }
}

// --- dictionary

TEST(PatchDictionary, HashesLandInTheirBuckets)
{
    // The values fit h = (h * 33) ^ c modulo 256, starting from 5: for "a", 5 * 33 = 165 and 165 ^
    // 97 = 196. A changed hash moves words to other buckets.
    EXPECT_EQ(patch_hash(""), 5u);
    EXPECT_EQ(patch_hash("a"), 196u);
    EXPECT_EQ(patch_hash("add"), 68u);
}

TEST(PatchDictionary, SharedSpellingsFindTheirPositionsAndRecordOne)
{
    Interpreter in;
    uint32_t add = 0, plus = 0, fe = 0, f = 0;
    ASSERT_EQ(patch_search(in.pd()->patch.dict, "add", &add), PATCH_OK);
    ASSERT_EQ(patch_search(in.pd()->patch.dict, "+", &plus), PATCH_OK);
    ASSERT_EQ(patch_search(in.pd()->patch.dict, "f", &f), PATCH_OK);
    ASSERT_EQ(patch_search(in.pd()->patch.dict, "fe", &fe), PATCH_OK);
    // These are fixed positions in the word list, so a word inserted ahead of them shifts the
    // numbers here and the zrev check below.
    EXPECT_EQ(add, 17u);
    EXPECT_EQ(plus, 1u);
    EXPECT_EQ(f, 59u);
    EXPECT_EQ(fe, 63u);
    EXPECT_EQ(std::string(in.pd()->patch.flist[205].name), "zrev");
    ASSERT_EQ(in.parse("1 2 add 3 4 +"), PATCH_OK);
    EXPECT_EQ(in.pd()->main.root.next->next->next->type, 3u);
    // Although add and + have separate positions, the recorded step is the same, so both come back
    // as +.
    EXPECT_EQ(in.code(), "1 2 + 3 4 + ");
}

TEST(PatchDictionary, TheFirstAddedNameWins)
{
    patch_bucket dict[256];
    // A dictionary without an interpreter: its buckets are initialised before the first add and
    // destroyed at the end.
    patch_htable_init(dict);
    patch_htable_add(dict, "twice", 3);
    patch_htable_add(dict, "twice", 9);
    uint32_t index = 0;
    ASSERT_EQ(patch_search(dict, "twice", &index), PATCH_OK);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(patch_search(dict, "never", &index), PATCH_NOTOK);
    patch_htable_destroy(dict);
}

TEST(PatchDictionary, UnknownAndUnbuiltWordsStopTheParse)
{
    std::string unbuilt; // a word whose computation is not built is refused as unknown
    {
        Interpreter in;
        // Stops at the first word without a function. If every word has one, unbuilt stays empty
        // and the loop below skips it.
        for (uint32_t i = 0; i < PATCH_WORD_COUNT && unbuilt.empty(); i++)
            if (!in.pd()->patch.flist[i].fn)
                unbuilt = in.pd()->patch.flist[i].name;
    }
    for (const std::string &word : {std::string("nosuchword"), unbuilt}) {
        if (word.empty())
            continue;
        Interpreter in;
        EXPECT_EQ(in.parse("1 " + word + " 2"), PATCH_NOTOK);
        EXPECT_EQ(in.messages(),
                  "Could not find function called '" + word + "'.\n" + word + " returned an error.\n");
        EXPECT_EQ(in.pd()->main.npipes, 1u); // the step before stays, none after
        EXPECT_NE(in.stack().error, 0u);
    }
}

// --- text

TEST(PatchText, TokensAreClassifiedByTheirFirstBytes)
{
    // A digit, or a minus followed by a digit or a point, starts a number, so -.5 is one while .5
    // and a lone - are words. After such a start, a letter, a tab, a second point or a second
    // minus makes the token malformed rather than a word.
    struct Case {
        const char *token;
        patch_token kind;
    } cases[] = {
        {"5", patch_token::number},       {"5.25", patch_token::number},    {"5.", patch_token::number},
        {"-3", patch_token::number},      {"-.5", patch_token::number},     {"-", patch_token::word},
        {"-x", patch_token::word},        {".5", patch_token::word},        {"1\t2", patch_token::malformed},
        {"1e5", patch_token::malformed},  {"1.2.3", patch_token::malformed}, {"3a", patch_token::malformed},
        {"-2-", patch_token::malformed},  {"'a b'", patch_token::string},   {"\"a\"", patch_token::string},
        {"_name", patch_token::name},     {"#note", patch_token::comment},  {"", patch_token::empty},
        {"sine", patch_token::word},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patch_lexer(c.token), c.kind) << c.token;
}

TEST(PatchText, TheTokenizerCutsAtSeparatorsAndKeepsQuotedText)
{
    // The leading bracket yields an empty token, while the bracket and two spaces after p yield
    // none. A tab does not separate, a string opened by one kind of quote may be closed by the
    // other, and a comment keeps its line feed.
    const std::string text = "(0 p)  'a b\" _n\t1 #rest\nx";
    std::size_t pos = 0;
    std::vector<std::string> tokens;
    while (pos < text.size())
        tokens.emplace_back(patch_tokenizer(text, &pos));
    const std::vector<std::string> expected = {"", "0", "p", "'a b\"", "_n\t1", "#rest\n", "x"};
    EXPECT_EQ(tokens, expected);
}

TEST(PatchText, ValuesAndSeparatorsParseAsExpected)
{
    // Malformed tokens are dropped without failing the parse, so only the 3 survives in the third
    // case. In the last case .5 is an unknown word: it stops the parse, but the steps before it
    // stay recorded. Names are written back as quoted strings.
    struct Case {
        const char *text;
        int result;
        const char *code;
    } cases[] = {
        {"(0 p)", PATCH_OK, "0 p "},
        {"0 p", PATCH_OK, "0 p "},
        {"1\t2 1e5 1.2.3 3", PATCH_OK, "3 "},
        {"-2 -.5", PATCH_OK, "-2 -0.5 "},
        {"'a b' _name \"c'", PATCH_OK, "'a b' 'name' 'c' "},
        {"1 2 # 3 4", PATCH_OK, "1 2 "},
        {"4 2 - .5", PATCH_NOTOK, "4 2 - "},
    };
    for (const auto &c : cases) {
        Interpreter in;
        EXPECT_EQ(in.parse(c.text), c.result) << c.text;
        EXPECT_EQ(in.code(), c.code) << c.text;
    }
}

TEST(PatchText, AnUnterminatedStringIsRefused)
{
    for (const char *text : {"1 'abc", "'", "\"a b"}) {
        Interpreter in;
        EXPECT_EQ(in.parse(text), PATCH_NOTOK) << text;
        // rfind with position 0 matches only at the start, so this compares the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(in.messages().rfind("Unterminated string ", 0), 0u) << text;
        EXPECT_NE(in.stack().error, 0u);
    }
}

TEST(PatchText, FilesParseLineByLine)
{
    sxtest::ScratchFolder folder;
    // In the last case the third token is + with a carriage return attached, an unknown word, so
    // the parse stops there and the 3 on the next line is never recorded.
    struct Case {
        const char *content;
        int result;
        const char *code;
    } cases[] = {
        {"1 2 # a comment\n3 +\n", PATCH_OK, "1 2 3 + "},
        {"1 2 +", PATCH_OK, "1 2 + "}, // a last line without its line feed
        {"1 2 +\r\n3\r\n", PATCH_NOTOK, "1 2 "}, // the carriage return sticks to the word
    };
    for (const auto &c : cases) {
        const auto path = (folder.path() / "program.patch").string();
        // The temporary stream closes at the end of this statement, so the whole text is written
        // before the interpreter opens the file. Binary mode keeps the line endings as given.
        std::ofstream(path, std::ios::binary) << c.content;
        Interpreter in;
        ASSERT_EQ(patcher_open_file(in.pd(), path.c_str()), PATCH_OK);
        EXPECT_EQ(patcher_parse(in.pd()), c.result) << c.content;
        patcher_close_file(in.pd());
        EXPECT_EQ(in.code(), c.code) << c.content;
    }
}

TEST(PatchText, LongLinesAreReadWhole)
{
    sxtest::ScratchFolder folder;
    const auto path = (folder.path() / "long.patch").string();
    // The line grows to 2 + 400 * 4 = 1602 characters. Each 1 is consumed by the + after it, so
    // the stack never holds more than two entries, and a token lost or split on the way would
    // change the sum of 400.
    std::string line = "0 ";
    for (int i = 0; i < 400; i++)
        line += "1 + ";
    std::ofstream(path) << line << "\n";
    Interpreter in;
    ASSERT_EQ(patcher_open_file(in.pd(), path.c_str()), PATCH_OK);
    ASSERT_EQ(patcher_parse(in.pd()), PATCH_OK);
    patcher_close_file(in.pd());
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.numbers(), Numbers{400});
}

TEST(PatchText, AnUnopenableFileIsReported)
{
    Interpreter in;
    EXPECT_EQ(patcher_open_file(in.pd(), "/nonexistent/program"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "There was a problem opening the file /nonexistent/program\n");
}

TEST(PatchText, WrittenNumbersReadBackToTheSameFloat)
{
    const float values[] = {1000000.0f, 1234567.0f, 1.5e-7f, -3.0e12f, 1000000.5f, 0.25f,
                            INFINITY, -INFINITY, 3.4e38f, 1.0e-38f};
    for (float v : values) {
        char *buffer = nullptr;
        std::size_t size = 0;
        std::FILE *out = open_memstream(&buffer, &size);
        patch_write_number(out, v);
        // Closing the memory stream is what makes buffer and size final; the buffer is then the
        // caller's to free.
        std::fclose(out);
        const std::string text(buffer, size);
        std::free(buffer);
        // The lexer calls 1e5 malformed and the parser drops it, so a number written with an
        // exponent would vanish from the program when read back.
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        Interpreter in;
        ASSERT_EQ(in.parse(text), PATCH_OK) << text;
        ASSERT_EQ(in.stack().pos, 1) << text;
        EXPECT_EQ(in.top(), v) << text;
    }
}

// --- recompilation

TEST(PatchRecompile, AFailedRecompilationKeepsTheOldProgramAndALaterOneReplacesIt)
{
    Interpreter in;
    ASSERT_EQ(in.parse("_v 5 varset _v get 3 pset"), PATCH_OK);
    in.init();
    // A register neither program touches, used at the end to show that recompiling does not reset
    // them.
    in.pd()->p[7] = 0.5f;
    patcher_recompile_string_v2(in.pd(), "1 nosuchword", nullptr, nullptr);
    EXPECT_EQ(in.messages(), "Could not find function called 'nosuchword'.\nnosuchword returned an error.\n"
                             "Did not recompile...\n");
    // The failed parse left the error flag raised, and the old program needs a working stack to
    // run again.
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.pd()->p[3], 5.0f);
    EXPECT_EQ(in.stack().pos, 0);

    int calls = 0;
    auto callback = [](patcher_data *, void *ud) { ++*static_cast<int *>(ud); };
    patcher_recompile_string_v2(in.pd(), "2 4 pset 9 'init' print", &calls, callback);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(in.messages(), ""); // print reports in compute passes only
    EXPECT_EQ(in.numbers(), Numbers{9}); // the stack was emptied; the init pass ran
    in.compute();
    EXPECT_EQ(in.messages(), "init: \"9\",\n");
    // From "2 4 pset": the value comes first, then the register's index.
    EXPECT_EQ(in.pd()->p[4], 2.0f);
    EXPECT_EQ(in.pd()->p[7], 0.5f); // the registers survive

    // The old program's variable went with it.
    patcher_recompile_string_v2(in.pd(), "_v get", nullptr, nullptr);
    EXPECT_NE(in.messages().find("Could not find an ftable match for v."), std::string::npos);
}

TEST(PatchRecompile, TheSamplePositionRestartsAndTheThirdProgramReusesTheFirstList)
{
    Interpreter in;
    ASSERT_EQ(in.parse("1"), PATCH_OK);
    for (const char *text : {"2", "3", "4"}) {
        // A visible nonzero position, so the zero below has to come from the recompilation.
        in.pd()->sp->position = 99;
        patcher_recompile_string_v2(in.pd(), text, nullptr, nullptr);
        EXPECT_EQ(in.pd()->sp->position, 0u);
        // Drops the number the init pass of the recompilation pushed, leaving one entry from the
        // compute.
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), Numbers{std::stof(text)});
    }
    // Two lists take turns: 1 is parsed into main, 2 goes to alt, 3 back to main and 4 to alt
    // again.
    EXPECT_EQ(in.pd()->pipes, &in.pd()->alt);
}

} // namespace
