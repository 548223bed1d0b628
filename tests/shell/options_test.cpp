/*
 * Checks the table of engine options: how it is listed, how names are matched, and which values
 * "setoption" accepts. The fixture rebuilds the global table before each test and replaces the
 * handlers with a recorder, so a test sees that a handler ran without starting what lies behind
 * it. A refused value leaves the stored one alone and prints nothing; only an unknown name gets a
 * reply. Values are stored as text and turned into integers on reading, so several tests make sure
 * that both views agree. The last tests repeat the main points on a running engine.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "search/tt.h"
#include "support/engine_process.h"

namespace Tavrek {
namespace {

// The listing as a GUI sees it, written out line by line from the option
// table's definition rather than from the code that prints it.
const char* const EXPECTED_LISTING[] = {
    "option name Debug Log File type string default ",
    "option name Threads type spin default 1 min 1 max 1024",
    "option name Hash type spin default 16 min 1 max 33554432",
    "option name Clear Hash type button",
    "option name Ponder type check default false",
    "option name MultiPV type spin default 1 min 1 max 500",
    "option name Skill Level type spin default 20 min 0 max 20",
    "option name Move Overhead type spin default 10 min 0 max 5000",
    "option name Slow Mover type spin default 100 min 10 max 1000",
    "option name Minimum Thinking Time type spin default 0 min 0 max 5000",
    "option name nodestime type spin default 0 min 0 max 10000",
    "option name UCI_Chess960 type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1320 min 1320 max 3190",
    "option name UCI_ShowWDL type check default false",
    "option name RatingAdv type spin default 0 min -10000 max 10000",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    "option name Book1 type check default true",
    "option name Book1 File type string default Kelvo.bin",
    "option name Book1 BestBookMove type check default false",
    "option name Book1 Depth type spin default 100 min 1 max 200",
    "option name Book2 type check default true",
    "option name Book2 File type string default Drisa.bin",
    "option name Book2 BestBookMove type check default false",
    "option name Book2 Depth type spin default 100 min 1 max 200",
    "option name Experience Enabled type check default true",
    "option name Experience File type string default Varkon.exp",
    "option name Experience Readonly type check default false",
    "option name Experience Book type check default true",
    "option name Experience Book Best Move type check default true",
    "option name Experience Book Eval Importance type spin default 5 min 0 max 10",
    "option name Experience Book Min Depth type spin default 17 min 4 max 64",
    "option name Experience Book Max Moves type spin default 100 min 1 max 100",
    "option name Tactical type spin default 0 min 0 max 8",
    "option name Tactical_Depth type spin default 0 min 0 max 60",
    "option name Variety type check default false",
};

// Each line gets its newline in front, so the text begins with one and does not end with one; the
// tests over pipes rely on this.
std::string expected_listing() {
    std::string text;
    for (const char* line : EXPECTED_LISTING) text += std::string("\n") + line;
    return text;
}

std::string listing() {
    std::ostringstream os;
    print_option_list(os);
    return os.str();
}

// Every handler call made through "setoption", so tests can see whether and
// with what a handler ran without starting the subsystems behind it.
std::vector<std::string> handler_calls;
// Stores the value as it stands when the handler runs, which shows that "setoption" writes the new
// value before calling the handler.
void record_call(const Option& o) { handler_calls.push_back(o.value()); }

class OptionsTest : public ::testing::Test {
protected:
    // Also called directly inside loops, to give each case a table with default values and an
    // empty call record.
    void SetUp() override {
        init_option_table();
        // Only handlers that exist are replaced. An option without one keeps none, so a test can
        // still tell that nothing should run for it. The reference is needed to change the table's
        // own entries.
        for (auto& [name, option] : options)
            if (option.on_change) option.on_change = record_call;
        handler_calls.clear();
    }

    // Runs "setoption" and returns what it printed on standard output.
    static std::string setoption(const std::string& args) {
        std::istringstream is(args);
        ::testing::internal::CaptureStdout();
        // Whatever is printed between the start of the capture and its end becomes the return
        // value; the handler's effect is read from handler_calls instead.
        handle_setoption(is);
        return ::testing::internal::GetCapturedStdout();
    }
};

// Registration order is not name order: Threads is listed before Hash, although OptionNameLess
// would sort it after.
TEST_F(OptionsTest, ListingIsExactInRegistrationOrder) {
    EXPECT_EQ(options.size(), 40u);
    EXPECT_EQ(listing(), expected_listing());
}

TEST_F(OptionsTest, EvalFileIsInsertedOnReadButNeverListed) {
    // Looking up a missing name inserts an entry with default members, which is why the table
    // grows from 40 to 41 here and the new entry reads as a button with an empty value.
    Option& eval_file = option_by_name("EvalFile");
    EXPECT_EQ(eval_file.type, "button");
    EXPECT_EQ(eval_file.value(), "");
    EXPECT_EQ(eval_file.insertion_index, 0u);
    EXPECT_EQ(options.size(), 41u);
    EXPECT_EQ(listing(), expected_listing());

    // Found by "setoption", but a button without handler: nothing changes.
    EXPECT_EQ(setoption("name EvalFile value other.nnue"), "");
    EXPECT_EQ(option_by_name("EvalFile").value(), "");
}

TEST_F(OptionsTest, NamesMatchRegardlessOfCase) {
    OptionNameLess less;
    // When neither name sorts before the other, an ordered map treats them as the same key; this
    // is what makes lookups ignore case.
    EXPECT_FALSE(less("HASH", "hash"));
    EXPECT_FALSE(less("hash", "HASH"));
    EXPECT_TRUE(less("Book1", "book1 file"));  // a proper prefix sorts first
    // The names first differ after "book1 ", where "d" sorts before "f" whatever the case.
    EXPECT_TRUE(less("Book1 Depth", "BOOK1 FILE"));
    // Equal addresses mean that both spellings reach one entry, and the unchanged size below
    // confirms that no second one was inserted.
    EXPECT_EQ(&option_by_name("threads"), &option_by_name("Threads"));
    EXPECT_EQ(options.size(), 40u);
}

// Reading stops at the first character that cannot continue an integer, so "64.7" gives 64 and
// "1e3" gives 1. Text without a number gives 0, and values beyond 32 bits are clamped to the
// nearest limit. For check and string options only the exact word "true" gives 1, so a string "5"
// reads as 0.
TEST_F(OptionsTest, AsIntReadsTheLeadingInteger) {
    struct Case {
        const char* type;
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"spin", "16.000000", 16},
        {"spin", "64.7", 64},
        {"spin", "1e3", 1},
        {"spin", "  -12x", -12},
        {"spin", "+7", 7},
        {"spin", "abc", 0},
        {"spin", "", 0},
        {"spin", "99999999999", INT32_MAX},
        {"spin", "-99999999999999999999999", INT32_MIN},
        {"check", "true", 1},
        {"check", "false", 0},
        {"check", "TRUE", 0},
        {"string", "true", 1},
        {"string", "5", 0},
    };
    for (const auto& c : cases) {
        // The option is built by hand and not set through "setoption", so texts which that command
        // would refuse can be tried as well.
        Option o;
        o.type = c.type;
        o.current_value = c.value;
        EXPECT_EQ(o.as_int(), c.expected) << c.type << " '" << c.value << "'";
    }
}

// Each row gives the arguments, the option to look at, its value afterwards and whether its
// handler runs. A false in the last column has two meanings: the value was refused, as with Hash
// 0, or it was accepted by an option without a handler, as with Skill Level 0. The bounds are
// exact: 33554432 is allowed and 33554433 is not, although both are the same number in single
// precision.
TEST_F(OptionsTest, SetoptionAppliesTheValueRules) {
    struct Case {
        const char* args;
        const char* name;
        const char* stored;  // the value after the command
        bool handler_runs;
    };
    // clang-format off
    const Case cases[] = {
        // spin: in range, kept as typed
        {"name threads value 4",                "Threads",     "4",           true},
        {"name Hash value 64.7",                "Hash",        "64.7",        true},
        {"name Hash value 33554432",            "Hash",        "33554432",    true},
        {"name Hash value 33554431",            "Hash",        "33554431",    true},
        {"name RatingAdv value -10000",         "RatingAdv",   "-10000",      false},
        {"name Skill Level value 0",            "Skill Level", "0",           false},
        // spin: out of range or not a number the readers see as such
        {"name Hash value 0",                   "Hash",        "16.000000",   false},
        {"name Hash value 33554433",            "Hash",        "16.000000",   false},
        {"name Threads value 1025",             "Threads",     "1.000000",    false},
        {"name Threads value -1",               "Threads",     "1.000000",    false},
        {"name Threads value nan",              "Threads",     "1.000000",    false},
        {"name Threads value inf",              "Threads",     "1.000000",    false},
        {"name Threads value 0.5e1",            "Threads",     "1.000000",    false},
        {"name Threads value 0x10",             "Threads",     "1.000000",    false},
        {"name Hash value 1e3",                 "Hash",        "16.000000",   false},
        {"name Hash value 0.5",                 "Hash",        "16.000000",   false},
        {"name Hash value 99999999999999999999", "Hash",       "16.000000",   false},
        {"name Hash value 1e40",                "Hash",        "16.000000",   false},
        {"name Hash value abc",                 "Hash",        "16.000000",   false},
        {"name Hash value",                     "Hash",        "16.000000",   false},
        {"name Hash",                           "Hash",        "16.000000",   false},
        // check: only the exact lower-case words
        {"name Ponder value true",              "Ponder",      "true",        false},
        {"name Ponder value TRUE",              "Ponder",      "false",       false},
        {"name Ponder value 1",                 "Ponder",      "false",       false},
        {"name Ponder value",                   "Ponder",      "false",       false},
        {"name Experience Enabled value false", "Experience Enabled", "false", true},
        // string: any text, blank runs collapsed, empty allowed
        {"name Debug Log File value",           "Debug Log File", "",         true},
        {"name SyzygyPath value  /a   b ",      "SyzygyPath",  "/a b",        true},
        {"name  book1   FILE  value x.bin",     "Book1 File",  "x.bin",       true},
        // button: no value needed, any value ignored
        {"name Clear Hash",                     "Clear Hash",  "",            true},
        {"name Clear Hash value 5",             "Clear Hash",  "",            true},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The framework calls SetUp once per test, not per row; without this call a value stored
        // by one row would still be there for the next.
        SetUp();
        // Refused values are dropped silently, so the output is empty for good and bad rows alike.
        EXPECT_EQ(setoption(c.args), "") << c.args;
        EXPECT_EQ(option_by_name(c.name).value(), c.stored) << c.args;
        EXPECT_EQ(handler_calls.size(), c.handler_runs ? 1u : 0u) << c.args;
        // EXPECT_EQ above does not stop the test on failure, so the vector is checked before its
        // first element is read.
        if (c.handler_runs && !handler_calls.empty()) {
            EXPECT_EQ(handler_calls[0], c.stored) << c.args;
        }
    }
}

// This test does not say which texts are accepted, only that the outcome is usable. "0.9" would
// read as 0, below the minimum, so it must be refused and the default 1 stays; "1.9" may be kept,
// because it reads as 1.
TEST_F(OptionsTest, AcceptedSpinValuesReadInsideTheRange) {
    // Whatever text "setoption" accepts, the integer the readers take from it
    // lies within the option's bounds.
    const char* texts[] = {"0",   "1",    "0.9", "1.9",  "-0.5", "1024.5", "1025", "+3",  "3abc",
                           "nan", "-nan", "1e0", "1e-9", ".5",   "0x1",    "1.",   "1e1", "00001"};
    for (const char* text : texts) {
        // Starts from the default again, so that a refused text is judged with the value 1 and not
        // with the last accepted one.
        SetUp();
        setoption(std::string("name Threads value ") + text);
        // Reads through as_int because this integer, not the stored text, has to lie between 1 and
        // 1024.
        const int32_t threads = option_by_name("Threads").as_int();
        EXPECT_GE(threads, 1) << text;
        EXPECT_LE(threads, 1024) << text;
    }
}

TEST_F(OptionsTest, UnknownNameIsReportedAndNotInserted) {
    EXPECT_EQ(setoption("name Nonsense value 1"), "No such option: Nonsense\n");
    // The words of a name are joined by single blanks, so the two blanks typed here come back as
    // one.
    EXPECT_EQ(setoption("name Hash  Size value 1"), "No such option: Hash Size\n");
    // Unlike option_by_name, "setoption" must not insert what it fails to find; otherwise the same
    // wrong name would be accepted the second time.
    EXPECT_EQ(options.count("Nonsense"), 0u);
    EXPECT_EQ(options.size(), 40u);
    EXPECT_TRUE(handler_calls.empty());
}

TEST_F(OptionsTest, ComboAcceptsOnlyItsOwnWords) {
    Option combo;
    combo.type = "combo";
    // The text before the first "var" is the default, and each "var" introduces one allowed word:
    // Normal, Solid and Risky.
    combo.default_value = combo.current_value = "Normal var Normal var Solid var Risky";
    combo.on_change = record_call;
    options["Style"] = combo;

    struct Case {
        const char* value;
        bool accepted;
    };
    // "risky" matches Risky regardless of case and is stored as typed. "var" occurs in the text
    // but only as a separator, so it is refused like the unknown "Wild" and the empty value.
    const Case cases[] = {{"Solid", true}, {"risky", true}, {"var", false}, {"Wild", false}, {"", false}};
    for (const auto& c : cases) {
        // Puts the starting value back, so that a refused word is seen to leave "Normal" and not
        // the word accepted before it.
        options["Style"].current_value = "Normal";
        handler_calls.clear();
        setoption(std::string("name Style value ") + c.value);
        EXPECT_EQ(options["Style"].value(), c.accepted ? c.value : "Normal") << c.value;
        EXPECT_EQ(handler_calls.size(), c.accepted ? 1u : 0u) << c.value;
    }
}

// Uses TEST and not the fixture, whose SetUp would replace the handler that resizes the table.
TEST(OptionHandlers, HashResizesTheTranspositionTable) {
    init_option_table();  // the real handlers
    std::istringstream two("name Hash value 2.9");
    handle_setoption(two);
    // "2.9" is read as 2 MB: 2 * 1024 * 1024 / 32 = 65536 clusters of 32 bytes each.
    EXPECT_EQ(transposition_table.cluster_count(), 2u * 1024 * 1024 / 32);
    std::istringstream zero("name Hash value 0");
    handle_setoption(zero);
    // 0 is below the minimum, so the handler does not run and the table keeps its 65536 clusters.
    EXPECT_EQ(transposition_table.cluster_count(), 2u * 1024 * 1024 / 32);
}

TEST_F(OptionsTest, SetoptionWaitsForTheSearchFirst) {
    // Being static, the counter can be used by the lambda without a capture.
    static int waits;
    // A static keeps its value when the test is repeated in the same process, so it is set to zero
    // here and not only at its definition.
    waits = 0;
    wait_for_search_idle = [] { ++waits; };
    setoption("name Hash value 32");
    setoption("name Nonsense value 1");
    // The hook is global; clearing it keeps later tests in this process from calling the counting
    // lambda.
    wait_for_search_idle = nullptr;
    // Both commands waited, so the wait comes before the name is looked up: the unknown option
    // triggers it too.
    EXPECT_EQ(waits, 2);
}

}  // namespace
}  // namespace Tavrek

// ---- Over pipes, as a GUI sees the options ----

namespace Tavrek {
namespace {

std::vector<std::string> lines_of(const std::string& text) { return Tavrek::Test::split_lines(text); }

TEST(OptionsOverPipes, UciReplyListsEveryOptionAfterTheIdentification) {
    std::string out;
    ASSERT_EQ(Tavrek::Test::run_engine({}, "uci\nquit\n", out), 0);
    const size_t author = out.find("\nid author ");
    ASSERT_NE(author, std::string::npos) << out;
    // The match at author begins with the newline before "id author"; starting one character later
    // finds the newline that ends this line.
    const size_t listing_start = out.find('\n', author + 1);
    ASSERT_NE(listing_start, std::string::npos);
    // Every listing line begins with a newline, so an empty line separates the
    // identification from the first option.
    const std::string reply = expected_listing() + "\nuciok\n";
    // The extra character is the newline ending the author line; the listing then brings its own
    // in front of the first option.
    EXPECT_EQ(out.substr(listing_start, 1 + reply.size()), "\n" + reply);
}

TEST(OptionsOverPipes, SetoptionRepliesOnlyToUnknownNames) {
    struct Case {
        const char* command;
        const char* reply;  // empty: no reply at all
    };
    // clang-format off
    const Case cases[] = {
        {"setoption name Nonsense value 1",             "No such option: Nonsense"},
        {"setoption name Hash  Size value 1",           "No such option: Hash Size"},
        {"setoption",                                   "No such option: "},
        {"setoption name threads value 2",              ""},
        {"setoption name Hash value 0",                 ""},
        {"setoption name Hash value 0x10",              ""},
        {"setoption name Hash value nan",               ""},
        {"setoption name Hash value 1e9",               ""},
        {"setoption name Hash value 64.7",              ""},
        {"setoption name Threads value -1",             ""},
        {"setoption name Ponder value TRUE",            ""},
        {"setoption name Clear Hash",                   ""},
        // found (the network loader looked it up at start-up), but a button
        {"setoption name EvalFile value other.nnue",    ""},
        {"setoption name   skill   LEVEL  value 5",     ""},
        {"setoption name SyzygyPath value",             ""},
        // a name looked up once is still unknown the second time
        {"setoption name Nonsense value 2",             "No such option: Nonsense"},
    };
    // clang-format on
    std::string input = "isready\n";
    // An "isready" after each command makes the engine print "readyok", which marks where the
    // output of that command ends, even if it printed nothing.
    for (const auto& c : cases) input += std::string(c.command) + "\nisready\n";
    input += "quit\n";
    std::string out;
    ASSERT_EQ(Tavrek::Test::run_engine({}, input, out), 0);

    // What each command printed: the lines between two "readyok" replies,
    // leaving out the one-time large-page line of the first table allocation.
    std::vector<std::string> replies;
    // Stays false until the first "readyok", so that lines printed at start-up are not counted as
    // a reply.
    bool started = false;
    std::string current;
    for (const auto& line : lines_of(out)) {
        if (line == "readyok") {
            // The first "readyok" only opens the sequence; each later one closes the reply to one
            // command. With two commands, three of them yield two replies.
            if (started) replies.push_back(current);
            started = true;
            current.clear();
        } else if (started && line.rfind("Large Memory Pages", 0) != 0) {
            // Joins several lines into one reply, so an unexpected extra line makes the comparison
            // fail instead of being lost.
            current += current.empty() ? line : "\n" + line;
        }
    }
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(replies.size(), std::size(cases)) << out;
    for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i], cases[i].reply) << cases[i].command;
}

TEST(OptionsOverPipes, CheckOptionChangesHowMovesAreRead) {
    // King takes rook is castling only in Chess960 mode; "TRUE" is not a
    // check value, so the first attempt leaves standard chess in force.
    const std::string set_up = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1\nd\n";
    std::string out;
    // The same set-up is sent twice in one run, so the only difference between the two boards is
    // the option value in force.
    ASSERT_EQ(Tavrek::Test::run_engine({},
                                       "setoption name UCI_Chess960 value TRUE\n" + set_up +
                                           "setoption name UCI_Chess960 value true\n" + set_up + "quit\n",
                                       out),
              0);
    std::vector<std::string> fen_lines;
    for (const auto& line : lines_of(out))
        if (line.rfind("Fen: ", 0) == 0) fen_lines.push_back(line);
    ASSERT_EQ(fen_lines.size(), 2u) << out;
    // In standard chess e1h1 is no legal move here, so the position is unchanged and White is
    // still to move.
    EXPECT_EQ(fen_lines[0], "Fen: r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Castling leaves the rook on f1 and the king on g1, which reads R4RK1, with Black to move.
    // Only the start of the line is compared; castling rights and move counters are left open.
    EXPECT_EQ(fen_lines[1].rfind("Fen: r3k2r/8/8/8/8/8/8/R4RK1 b ", 0), 0u) << fen_lines[1];
}

// 33554432 is the option's maximum, so the value passes the range check and fails only at
// allocation: 33554432 MB are 32 TB.
TEST(OptionsOverPipes, HashTheMachineCannotHoldEndsTheProgram) {
    std::string out, err;
    const int status =
        Tavrek::Test::run_engine({}, "setoption name Hash value 33554432\nisready\nquit\n", out, &err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("Failed to allocate 33554432MB for transposition table."), std::string::npos) << err;
    // The program ends while handling the option, before it gets to answer "isready".
    EXPECT_EQ(out.find("readyok"), std::string::npos);
}

}  // namespace
}  // namespace Tavrek
