// vireel-server's log on stderr: one line an event, each opening with its RFC 3339 time.
#pragma once

#include <string>

// One line: "2027-01-03T12:15:31.042Z vireel-server: TEXT". Line breaks in the text become
// " / " so that a message never spans lines.
void log_event(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, for events a client or a broken database can cause at any rate: past a few lines a
// second the rest are counted, and the next line that gets through says how many were left out.
void log_limited(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text with its line breaks folded and its trailing blanks cut.
std::string one_line(const std::string& text);
