// Words that reach beyond the program's text: word libraries and named functions, other
// program text, nested programs filling tables, writing back, printing, the input stream,
// string lists, and the limits an outside program runs under.

#include "Sonorix/DSP/FunctionTable.hpp"
#include "tests/Sonorix/Patch/PatchFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace {

using patchtest::Interpreter;
using Numbers = std::vector<float>;

// Runs programs whose words touch files, shared libraries, tables, host callbacks and an input
// stream, and checks the values they leave as well as their messages. These words already act
// during the parse, where tables are filled and lists read, so a bad argument makes the parse
// itself fail. Settings such as the sandbox, the size limit and the input stream are therefore
// placed on the interpreter before parsing. Where the destroy pass matters, a test calls clean()
// itself, and the fixture's destructor then does not clean again.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The underscore only marks a name in program text; the lookup uses the bare name, so _t is found
// as t. The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
sp_ftbl *table(Interpreter &in, const char *name)
{
    sp_ftbl *ft = nullptr;
    EXPECT_EQ(patcher_ftmap_search(in.pd(), name, &ft), PATCH_OK);
    return ft;
}

TEST(PatchEval, EvaluatedTextRunsInPlaceAndPrintReportsOnlyChanges)
{
    Interpreter in;
    ASSERT_EQ(in.parse("'1 2 +' eval 'label' print"), PATCH_OK);
    in.init();
    for (int i = 0; i < 3; i++) {
        // print takes its label but leaves the value, so without this each pass would add another
        // 3.
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), Numbers{3});
    }
    EXPECT_EQ(in.messages(), "label: \"3\",\n");
    // eval adds the steps of its text right behind itself, so the program written back holds both
    // the quoted text and its expansion.
    EXPECT_EQ(in.code(), "'1 2 +' eval 1 2 + 'label' print ");
}

TEST(PatchGenEval, TheNestedProgramFillsOnePointPerPass)
{
    Interpreter in;
    in.pd()->seed = 1234;
    // The nested program pushes n and then stores n + 1. The init pass moves n from 0 to 1, and
    // the four points then read 1, 2, 3 and 4.
    ASSERT_EQ(in.parse("_t 4 '_n 0 varset _n get _n get 1 + _n set' gen_eval "
                       "_bad 3 '1 nosuchword' gen_eval 5"),
              PATCH_OK);
    const sp_ftbl *t = table(in, "t");
    ASSERT_EQ(t->size, 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(t->table[i], float(i + 1)); // the init pass counted once before the first point
    const sp_ftbl *bad = table(in, "bad");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(bad->table[i], 0.0f); // a failed nested program leaves zeros; the outer parse goes on
    EXPECT_EQ(in.top(), 5.0f);
}

TEST(PatchGenEval, SizesBeyondTheLimitAreRefused)
{
    Interpreter in;
    in.pd()->max_table_size = 4096;
    // One more than the limit set above, so the limit itself is the largest size allowed.
    EXPECT_EQ(in.parse("_t 4097 '1' gen_eval"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "gen_eval: size out of range\ngen_eval returned an error.\n");
    // Keeps the default limit. The size is beyond the 32-bit range, so it has to be refused before
    // it is narrowed to an integer.
    Interpreter huge;
    EXPECT_EQ(huge.parse("_t 99999999999 '1' gen_eval"), PATCH_NOTOK);
}

TEST(PatchNamedFunctions, UnknownNamesAndNamesOfAnotherKindStopTheParse)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"_never f", "Could not find an ftable match for never.\n"},
        {"_t 2 '1' gen_eval _t fe", "Error: value 't' is not of type userdata\n"},
        {"_v var _v fe", "Error: value 'v' is not a function\n"},
        {"_v var _v fc", "Error: value 'v' is not a function\n"},
        {"f", "Not enough arguments for fexec\n"},
    };
    for (const auto &c : cases) {
        Interpreter in;
        EXPECT_EQ(in.parse(c.text), PATCH_NOTOK) << c.text;
        // Takes the last word of the text. For "f" there is no space, so rfind gives npos, npos +
        // 1 wraps to 0 and the whole text is taken.
        const std::string word = std::string(c.text).substr(std::string(c.text).rfind(' ') + 1);
        EXPECT_EQ(in.messages(), std::string(c.message) + word + " returned an error.\n") << c.text;
    }
}

TEST(PatchNamedFunctions, HostFunctionsAreCalledInEveryModeWithTheirUserData)
{
    Interpreter in;
    int modes[4] = {};
    // The function receives the address of its user data pointer, hence the extra dereference, and
    // uses the mode as an index into the four counters.
    auto fun = [](patcher_data *pd, patch_stack *stack, void **ud) -> int {
        static_cast<int *>(*ud)[pd->mode]++;
        if (pd->mode == PATCH_COMPUTE)
            patch_stack_push_float(stack, 7.0f);
        return PATCH_OK;
    };
    patcher_ftmap_add_function(in.pd(), "host", fun, modes);
    ASSERT_EQ(in.parse("_host fe"), PATCH_OK);
    in.init();
    in.compute();
    EXPECT_EQ(in.top(), 7.0f);
    // Runs the destroy pass while the counters still exist: modes is declared after the
    // interpreter and so goes out of scope before it.
    in.clean();
    EXPECT_EQ(modes[PATCH_CREATE], 1);
    EXPECT_EQ(modes[PATCH_INIT], 1);
    EXPECT_EQ(modes[PATCH_COMPUTE], 1);
    EXPECT_EQ(modes[PATCH_DESTROY], 1);
}

TEST(PatchWordLibraries, FlAndFliLoadWordsAndFcClosesTheLibraryAfterTheDestroyPass)
{
    const std::string plugin = SX_PATCH_TEST_PLUGIN;
    {
        Interpreter in;
        // Closing _w twice is accepted, and both functions still answer after their fc: 1 _one fe
        // gives 2 and _w fe gives 42.
        ASSERT_EQ(in.parse("_w '" + plugin + "' fl _one 0 '" + plugin + "' fli _w fc _one fc _w fc 1 _one fe _w fe"), PATCH_OK)
            << in.messages();
        in.init();
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), (Numbers{2, 42}));
        // The "fe" steps after "fc" still reach the library during the destroy pass.
        in.clean();
    }
    // RTLD_NOLOAD yields a handle only for a library that is still loaded, so null shows that each
    // open was matched by a close.
    EXPECT_EQ(dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    Interpreter failing;
    // The same library loaded with entry 0 above; entry 3 is refused.
    EXPECT_EQ(failing.parse("_one 3 '" + plugin + "' fli"), PATCH_NOTOK);
    EXPECT_EQ(failing.messages(), "fli: could not load\nfli returned an error.\n");
    Interpreter missing;
    EXPECT_EQ(missing.parse("_w '/nonexistent/lib.so' fl"), PATCH_NOTOK);
    // Only the prefix is compared, because the text after it comes from the system's loader.
    EXPECT_EQ(missing.messages().rfind("Error loading w: ", 0), 0u);
}

TEST(PatchWordLibraries, APathTooLongForTheBufferIsRefused)
{
    Interpreter in;
    // 2 + 600 + 3 = 605 characters. The path is refused rather than cut, since a shortened one
    // could name a different file.
    const std::string file = "./" + std::string(600, 'x') + ".so";
    EXPECT_EQ(in.parse("_w '" + file + "' fl"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "Error loading w: path too long\nfl returned an error.\n");
}

TEST(PatchWriteCode, WrittenThirdInAFirstParseItWritesTheFirstThreeSteps)
{
    sxtest::ScratchFolder folder;
    const auto path = (folder.path() / "out.patch").string();
    Interpreter in;
    // writecode acts while the parse is still under way, so only the steps up to and including
    // itself exist; 3 and 4 are recorded later and do not reach the file.
    ASSERT_EQ(in.parse("1000000 '" + path + "' writecode 3 4"), PATCH_OK);
    // The number must appear in plain digits, since a form with an exponent would not load again.
    EXPECT_EQ(readFile(path), "1000000 '" + path + "' writecode ");
    // What it wrote loads back as the same program.
    Interpreter again;
    ASSERT_EQ(patcher_open_file(again.pd(), path.c_str()), PATCH_OK);
    again.pd()->sandbox = 1; // the loaded "writecode" refuses instead of writing again
    EXPECT_EQ(patcher_parse(again.pd()), PATCH_NOTOK);
    patcher_close_file(again.pd());
    // Unlike an unknown word, a known word that fails stays recorded as a step.
    EXPECT_EQ(again.code(), "1000000 '" + path + "' writecode ");
}

TEST(PatchFiles, LoadAndRenderRunOtherProgramFiles)
{
    sxtest::ScratchFolder folder;
    const auto sub = (folder.path() / "sub.patch").string();
    // The variable is set on one line and read on the next, giving 2 * 3 = 6. load and render each
    // contribute one 6.
    std::ofstream(sub) << "_v 2 varset\n_v get 3 *\n";
    Interpreter in;
    ASSERT_EQ(in.parse("'" + sub + "' load '" + sub + "' render"), PATCH_OK) << in.messages();
    in.init();
    in.clearStack();
    in.compute();
    EXPECT_EQ(in.numbers(), (Numbers{6, 6}));
    in.clean();

    Interpreter missing;
    EXPECT_EQ(missing.parse("'/nonexistent/p' load"), PATCH_NOTOK);
    EXPECT_EQ(missing.messages(), "There was an issue opening the file \"/nonexistent/p\"\nload returned an error.\n");
}

TEST(PatchFiles, AProgramThatLoadsItselfStopsAtTheNestingLimit)
{
    sxtest::ScratchFolder folder;
    const auto self = (folder.path() / "self.patch").string();
    // The file names its own path, so each load starts another until the limit stops it.
    std::ofstream(self) << "1 '" << self << "' load\n";
    Interpreter in;
    EXPECT_EQ(in.parse("'" + self + "' load"), PATCH_NOTOK);
    EXPECT_NE(in.messages().find("load: programs nested too deeply\n"), std::string::npos);
    // Every level has to give its count back on the way out, even after a failure, or later loads
    // would start with part of the limit used up.
    EXPECT_EQ(in.pd()->nesting, 0);
}

TEST(PatchFiles, InReadsRawFloatsFromItsStream)
{
    Interpreter in;
    std::FILE *input = std::tmpfile();
    const float samples[] = {0.25f, -0.5f};
    std::fwrite(samples, sizeof(float), 2, input);
    // Back to the start, as the writes left the position at the end.
    std::rewind(input);
    in.pd()->input = input;
    ASSERT_EQ(in.parse("in"), PATCH_OK);
    // The parse pushes a placeholder 0 and reads nothing; the first compute still gets 0.25.
    EXPECT_EQ(in.numbers(), Numbers{0});
    in.init();
    // Two samples are stored, so the third pass meets the end of the stream and yields 0.
    for (float expected : {0.25f, -0.5f, 0.0f}) {
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), Numbers{expected});
    }
    // Cleaned first, so the stream is still open during the destroy pass; closing it is the test's
    // job.
    in.clean();
    std::fclose(input);
}

TEST(PatchStringLists, ListsReadAtMostTheirCountAndIndicesAreChecked)
{
    sxtest::ScratchFolder folder;
    const auto path = (folder.path() / "lines.txt").string();
    // The last line has no line feed but still counts as an entry, so the list has length 3
    // although 10 were asked for.
    std::ofstream(path) << "zero\none\ntwo";
    const std::string list = "_l 10 '" + path + "' slist ";
    // An index equal to the length is already refused. A null top marks the cases that fail.
    struct Case {
        std::string text;
        int result;
        const char *top;
        const char *message;
    } cases[] = {
        {list + "2 _l sget", PATCH_OK, "two", ""},
        {list + "0 _l sget", PATCH_OK, "zero", ""},
        {list + "3 _l sget", PATCH_NOTOK, nullptr, "Index 3 exceeds slist length 3\nsget returned an error.\n"},
        {"_l 2 '" + path + "' slist 2 _l sget", PATCH_NOTOK, nullptr,
         "Index 2 exceeds slist length 2\nsget returned an error.\n"},
        {"_l 0 '" + path + "' slist _l slick", PATCH_NOTOK, nullptr, "slick: the list l is empty\nslick returned an error.\n"},
        {"0 _nolist sget", PATCH_NOTOK, nullptr, "Could not find ftable nolist\nsget returned an error.\n"},
        {"_l 1 '/nonexistent/f' slist", PATCH_NOTOK, nullptr, "slist: could not load file /nonexistent/f\nslist returned an error.\n"},
    };
    for (const auto &c : cases) {
        Interpreter in;
        EXPECT_EQ(in.parse(c.text), c.result) << c.text;
        EXPECT_EQ(in.messages(), c.message) << c.text;
        if (c.top) {
            ASSERT_EQ(patch_stack_get_last(&in.stack())->type, 1);
            EXPECT_STREQ(patch_stack_get_last(&in.stack())->sval, c.top);
            // Empties the stack so that the string checked next has to come from the init pass and
            // not from the parse.
            in.clearStack();
            in.init();
            EXPECT_STREQ(patch_stack_get_last(&in.stack())->sval, c.top);
        }
    }
    Interpreter random;
    ASSERT_EQ(random.parse(list + "_l slick"), PATCH_OK);
    const std::string picked = patch_stack_get_last(&random.stack())->sval;
    // The pick is random, so any of the three entries is accepted.
    EXPECT_TRUE(picked == "zero" || picked == "one" || picked == "two") << picked;
}

TEST(PatchSandbox, WordsThatReachOutsideRefuseInASandboxAndNestedProgramsInheritIt)
{
    const char *cases[] = {
        "_w 'lib.so' fl", "_w 0 'lib.so' fli", "'f' load", "'f' render", "_t 4 'f' gen_patch",
        "'f' writecode", "_l 1 'f' slist", "in", "_t 4 '_f load' gen_eval",
    };
    for (const char *text : cases) {
        Interpreter in;
        in.pd()->sandbox = 1;
        const int result = in.parse(text);
        const std::string messages = in.messages();
        EXPECT_NE(messages.find(": not allowed here\n"), std::string::npos) << text << "\n" << messages;
        // A nested program that fails leaves a table of zeros and the outer parse goes on, so for
        // gen_eval only the message shows that the inner load was refused.
        if (std::string(text).find("gen_eval") == std::string::npos) {
            EXPECT_EQ(result, PATCH_NOTOK) << text;
        }
    }
}

} // namespace
