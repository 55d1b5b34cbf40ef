// Reading a command line through a program's table of options, and the one reader of whole numbers.
#include "save/command_line.h"

#include <cstdio>
#include <cstring>

// Reads argv one argument per call: start_command_line sets the position, then
// read_command_argument is called until it returns COMMAND_END or COMMAND_ERROR. Each call either
// hands back a plain word or goes through read_option, which finds the table row by name and
// checks the value before filling in the result. The position and the words-only switch live in
// the caller's CommandLine, so nothing is kept here between calls. Texts handed back point into
// argv and are not copies.
bool read_whole_number(const char* text, int low, int high, int* value)
{
    if (!text || !*text)
        return false;
    long long number = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9')
            return false;
        number = number * 10 + (*c - '0');
        // Checked after each digit, so `number` is at most `high` before the next multiplication
        // and cannot overflow however long the text is.
        if (number > high)  // leading zeros add nothing; anything else this big stays too big
            return false;
    }
    // Has to wait for the last digit: with a range of 10 to 20, "15" passes through 1.
    if (number < low)
        return false;
    *value = static_cast<int>(number);
    return true;
}

void start_command_line(CommandLine* line, int argc, const char* const* argv, int first)
{
    line->argc = argc;
    line->argv = argv;
    line->next = first;
    line->words_only = 0;
}

static int fail(char* message, int size, const char* what, const char* argument)
{
    std::snprintf(message, static_cast<size_t>(size), "%s: %s", what, argument);
    return COMMAND_ERROR;
}

static const CommandOption* find_option(const CommandOption* options, int count, size_t stride, const char* name,
                                        size_t length)
{
    const char* row = reinterpret_cast<const char*>(options);
    // Steps by `stride` bytes because each CommandOption may sit at the head of a larger row.
    for (int k = 0; k < count; k++, row += stride) {
        const CommandOption* option = reinterpret_cast<const CommandOption*>(row);
        // `name` may run on into "=value", so the lengths are compared first: "--scale=3" matches
        // "--scale" on 7 characters, while "--sc" matches nothing.
        if (std::strlen(option->name) == length && std::strncmp(option->name, name, length) == 0)
            return option;
    }
    return nullptr;
}

// Whether `value` is one the option takes; a number is read into *number.
static bool value_taken(const CommandOption& option, const char* value, int* number)
{
    if (option.takes == TAKES_NUMBER)
        return read_whole_number(value, option.low, option.high, number);
    return value[0] != '\0' && (!option.acceptable || option.acceptable(value));
}

static int bad_value(const CommandOption& option, const char* value, char* message, int size)
{
    if (option.takes == TAKES_NUMBER)
        std::snprintf(message, static_cast<size_t>(size), "bad value for %s: '%s' (a number from %d to %d)",
                      option.name, value, option.low, option.high);
    else
        std::snprintf(message, static_cast<size_t>(size), "bad value for %s: '%s'", option.name, value);
    return COMMAND_ERROR;
}

// An argument starting with "-": the option, with its value after "=" or in the next argument.
static int read_option(CommandLine* line, const CommandOption* options, int count, size_t stride,
                       CommandArgument* out, char* message, int size)
{
    const char* argument = line->argv[line->next++];
    // Only the first "=" splits, so "--name=a=b" gives the value "a=b".
    const char* equals = std::strchr(argument, '=');
    size_t name_length = equals ? static_cast<size_t>(equals - argument) : std::strlen(argument);
    const CommandOption* option = find_option(options, count, stride, argument, name_length);
    if (!option)
        return fail(message, size, "unknown option", argument);
    if (option->takes == TAKES_NOTHING) {
        if (equals)
            return fail(message, size, "option takes no value", argument);
        out->option = option;
        return COMMAND_ARGUMENT;
    }
    const char* value = equals ? equals + 1 : nullptr;
    if (!value) {
        if (line->next >= line->argc)
            return fail(message, size, "option needs a value", argument);
        // The next argument is taken whatever it looks like, even "--" or one starting with "-".
        value = line->argv[line->next++];
    }
    if (!value_taken(*option, value, &out->number))
        return bad_value(*option, value, message, size);
    // Set only once the value has passed, so after an error `out->option` is still nullptr.
    out->option = option;
    out->text = value;
    return COMMAND_ARGUMENT;
}

int read_command_argument(CommandLine* line, const CommandOption* options, int count, size_t stride,
                          CommandArgument* out, char* message, int message_size)
{
    *out = {nullptr, nullptr, 0};
    message[0] = '\0';
    if (line->next >= line->argc)
        return COMMAND_END;
    const char* argument = line->argv[line->next];
    if (!line->words_only && std::strcmp(argument, "--") == 0) {
        line->words_only = 1;
        line->next++;
        // Recurses once at most: `words_only` is now set, so a second "--" comes back as a word.
        return read_command_argument(line, options, count, stride, out, message, message_size);
    }
    if (!line->words_only && argument[0] == '-' && argument[1] != '\0')
        return read_option(line, options, count, stride, out, message, message_size);
    line->next++;
    out->text = argument;
    return COMMAND_ARGUMENT;
}
