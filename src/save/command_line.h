// The command lines of the game, its replay tool and its server, read one way from a table of options.
#pragma once

#include <cstddef>

// What an option takes after its name: "--name value" and "--name=value" alike.
enum { TAKES_NOTHING = 0, TAKES_TEXT = 1, TAKES_NUMBER = 2 };

// How an option is written and how its value is checked. Each program's table rows begin with one
// (the member `how`), beside what the option does in that program.
struct CommandOption {
    const char* name;                      // "--scale", "-h"
    int takes;                             // TAKES_*
    int low, high;                         // TAKES_NUMBER: the range it takes
    bool (*acceptable)(const char* text);  // TAKES_TEXT: its own rule; nullptr takes any text but ""
};

// A command line being read, one argument at a time from `next`; after "--" every argument is a word.
struct CommandLine {
    int argc;
    const char* const* argv;
    int next;
    int words_only;
};

// One argument read: an option with its value, or a word (`option` is nullptr).
struct CommandArgument {
    const CommandOption* option;
    const char* text;  // the value as written (nullptr for TAKES_NOTHING), or the word
    int number;        // a TAKES_NUMBER option's value
};

// What next_command_argument found.
enum { COMMAND_ARGUMENT = 0, COMMAND_END = 1, COMMAND_ERROR = 2 };

// The one reader of whole numbers, for the command lines and the settings file: digits only, no
// sign or space, leading zeros allowed ("08" is 8), low..high. Returns false for anything else.
bool read_whole_number(const char* text, int low, int high, int* value);

// Reads the command line from argv[first].
void start_command_line(CommandLine* line, int argc, const char* const* argv, int first);

// The argument at line->next, with its value: "-" alone is a word; anything else starting with
// "-" must be an option of `options` (a table's rows, `stride` bytes apart). On COMMAND_ERROR,
// `message` holds one line naming the argument, without the program's name or a newline.
int read_command_argument(CommandLine* line, const CommandOption* options, int count, size_t stride,
                          CommandArgument* out, char* message, int message_size);

// The same on a program's table of rows, each beginning with its CommandOption `how`; `*row` is
// the option's row (nullptr for a word).
template <typename Row, size_t N>
int next_command_argument(CommandLine* line, const Row (&rows)[N], const Row** row, CommandArgument* out,
                          char* message, int message_size)
{
    static_assert(offsetof(Row, how) == 0, "a row begins with how its option is written");
    int found = read_command_argument(line, &rows[0].how, static_cast<int>(N), sizeof(Row), out, message, message_size);
    *row = out->option ? reinterpret_cast<const Row*>(out->option) : nullptr;
    return found;
}
