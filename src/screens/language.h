// The languages the game speaks, which one it speaks now, and the one lookup every text on screen goes through.
#pragma once

// Texts are written in the code in Japanese, the game's own language (language 0); every other
// language comes from po/CODE.po, compiled into the game at build time.
enum { LANGUAGE_SOURCE = 0, LANGUAGE_UNSET = -1, LANGUAGE_CODE_MAX = 16 };

extern int text_language;  // the language texts are shown in; written only by use_text_language

// Marks a text for the catalogue where it is stored (a table) rather than drawn; tr() it when drawn.
#define TR_MARK(text) text

// Every text a screen draws: `source` in the language now in use (the
// source itself when there is no translation of it). Never allocates; the result lives as long
// as the program.
const char* tr(const char* source) __attribute__((format_arg(1)));

// The compiled languages: how many, the code of each ("ja", "en"), and the language of a code
// (any case; -1 when there is none).
int language_count(void);
const char* language_code(int language);
int language_of_code(const char* code);
// The name of a language in itself ("日本語", "English"), as its file gives it; nullptr past the last.
const char* language_name(int language);

// The language for a list of locale names in order of preference ("ja_JP.UTF-8", "en-US", "ja"):
// the first whose language part is a compiled language; English when none is. The environment's
// locales go in (in the browser LANG, which emscripten makes of the browser's first language).
int language_for_locales(const char* const* locales, int count);

// The locale list the environment gives, as gettext reads it: LANGUAGE (a list separated by
// colons), then the first set of LC_ALL, LC_MESSAGES and LANG; LANGUAGE is ignored when that
// locale is "C" or "POSIX". `getenv_fn` reads a variable (getenv, or a table in tests); the names
// point into the variables' values or into `buffer`. Returns the number of names (at most `max`).
int environment_locales(const char* (*getenv_fn)(const char* name), char* buffer, int buffer_size,
                        const char** locales, int max);

// The lookup gives texts in `language` from now on (an
// unknown language means the source language).
void use_text_language(int language);
