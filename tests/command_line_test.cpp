// The command-line reader the game, vireel-replay and vireel-server share, on a small table of options.
#include "save/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Passed as the check of --short. It counts bytes up to and including 3, so "abc" is taken and
// "abcd" is refused.
bool short_word(const char* text) { return std::strlen(text) <= 3; }

// The reader is handed an array of these and gives back a pointer to the matching row, so the
// caller reaches the option through `how`.
struct Row {
    CommandOption how;
};
const Row rows[] = {
    {{"--flag", TAKES_NOTHING, 0, 0, nullptr}},
    {{"-h", TAKES_NOTHING, 0, 0, nullptr}},
    {{"--text", TAKES_TEXT, 0, 0, nullptr}},
    {{"--short", TAKES_TEXT, 0, 0, short_word}},
    {{"--n", TAKES_NUMBER, 1, 8, nullptr}},
};

// Everything read from `args`, one entry an argument ("--n=5", "word:w"), ending in "end" or
// "error: MESSAGE".
std::string read_all(std::vector<const char*> args)
{
    // The reading starts at index 1, so a program name has to fill index 0 or the first argument
    // of the case would be skipped.
    args.insert(args.begin(), "program");
    CommandLine line;
    start_command_line(&line, static_cast<int>(args.size()), args.data(), 1);
    std::string read;
    CommandArgument argument;
    const Row* row = nullptr;
    char message[128];
    for (;;) {
        int found = next_command_argument(&line, rows, &row, &argument, message, sizeof message);
        // Both endings are handled before `row` and `argument` are looked at, and whatever was
        // read so far is kept. {"w", "--text"} therefore gives "word:w " followed by the error.
        if (found == COMMAND_END)
            return read + "end";
        if (found == COMMAND_ERROR)
            return read + "error: " + message;
        // A null row marks a plain word. With {"w", "-", "--", "--flag", "--"} the first "--" adds
        // no entry and ends the options, so "--flag" and the second "--" come back as words.
        if (!row)
            read += std::string("word:") + argument.text;
        else if (row->how.takes == TAKES_NUMBER)
            read += std::string(row->how.name) + "=" + std::to_string(argument.number);
        else if (row->how.takes == TAKES_TEXT)
            read += std::string(row->how.name) + "=" + argument.text;
        else
            read += row->how.name;
        read += " ";
    }
}

}  // namespace

TEST(CommandLine, EveryWayOfWritingAnOptionReadsTheSame)
{
    struct Case {
        std::vector<const char*> args;
        const char* read;
    };
    const Case cases[] = {
        {{}, "end"},
        {{"--flag", "-h"}, "--flag -h end"},
        {{"--n", "5", "--n=6"}, "--n=5 --n=6 end"},
        {{"--n=08"}, "--n=8 end"},  // leading zeros, as the settings file reads them
        {{"--text", "a=b", "--text=c=d"}, "--text=a=b --text=c=d end"},
        {{"--text", "--flag"}, "--text=--flag end"},  // a value is the next argument, whatever it looks like
        {{"w", "-", "--", "--flag", "--"}, "word:w word:- word:--flag word:-- end"},
        {{"--short", "abc"}, "--short=abc end"},
        // mistakes: the first ends the reading, naming the argument
        {{"--bogus", "--flag"}, "error: unknown option: --bogus"},
        {{"--fla"}, "error: unknown option: --fla"},
        {{"-x"}, "error: unknown option: -x"},
        {{"--flag=1"}, "error: option takes no value: --flag=1"},
        {{"--n"}, "error: option needs a value: --n"},
        {{"w", "--text"}, "word:w error: option needs a value: --text"},
        {{"--n", "9"}, "error: bad value for --n: '9' (a number from 1 to 8)"},
        {{"--n=0"}, "error: bad value for --n: '0' (a number from 1 to 8)"},
        {{"--n", "-1"}, "error: bad value for --n: '-1' (a number from 1 to 8)"},
        {{"--text="}, "error: bad value for --text: ''"},
        {{"--short", "abcd"}, "error: bad value for --short: 'abcd'"},
    };
    for (const Case& c : cases) {
        // An empty case has no args[0] to show, so it gets a label of its own.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(read_all(c.args), c.read);
    }
}

TEST(CommandLine, WholeNumbersAreDigitsOnlyInTheirRange)
{
    struct Case {
        const char* text;
        bool read;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"65535", true, 65535},
        {"007", true, 7},
        {"0000000000000000000000065535", true, 65535},  // zeros never overflow
        {"65536", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"+7", false, 0},
        {"-0", false, 0},
        {" 7", false, 0},
        {"7 ", false, 0},
        {"0x7", false, 0},
        {"7.0", false, 0},
    };
    for (const Case& c : cases) {
        // -1 lies outside the range 0 to 65535, so it cannot be mistaken for a number that was
        // read.
        int value = -1;
        EXPECT_EQ(read_whole_number(c.text, 0, 65535, &value), c.read) << c.text;
        // The 0 in the refused rows is only a filler, so the value is compared just for the
        // accepted ones. "007" must give 7, while "65536", one past the top, must be refused.
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int value = -1;
    EXPECT_FALSE(read_whole_number("4", 5, 10, &value));
    EXPECT_EQ(value, -1);  // untouched when refused
}
