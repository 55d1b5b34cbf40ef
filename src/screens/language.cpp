// The language in use, the lookup of texts in the compiled catalogue, and the language a locale asks for.
#include "screens/language.h"

#include "screens/text_catalog.h"

#include <cstring>
#include <strings.h>

int text_language = LANGUAGE_SOURCE;

static const char FALLBACK_CODE[] = "en";  // for a locale no catalogue speaks

// The index of `source` in catalog_sources, or -1.
static int find_source(const char* source)
{
    int low = 0, high = catalog_source_count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(catalog_sources[middle], source);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

const char* tr(const char* source)
{
    if (!source || text_language <= LANGUAGE_SOURCE || text_language >= catalog_language_count)
        return source;
    int k = find_source(source);
    return k < 0 ? source : catalog_languages[text_language].texts[k];
}

int language_count(void) { return catalog_language_count; }

const char* language_code(int language)
{
    return language >= 0 && language < catalog_language_count ? catalog_languages[language].code : nullptr;
}

// Each language file names its own language as its text of this one.
static const char own_name[] = TR_MARK("日本語");

const char* language_name(int language)
{
    if (language < 0 || language >= catalog_language_count)
        return nullptr;
    if (language == LANGUAGE_SOURCE)
        return own_name;
    int k = find_source(own_name);
    return k < 0 ? language_code(language) : catalog_languages[language].texts[k];
}

int language_of_code(const char* code)
{
    for (int k = 0; code && k < catalog_language_count; k++)
        if (strcasecmp(catalog_languages[k].code, code) == 0)
            return k;
    return -1;
}

// The language of a locale name: its part before any of "_-.@" ("ja" of "ja_JP.UTF-8"), or -1.
static int language_of_locale(const char* locale)
{
    size_t length = std::strcspn(locale, "_-.@");
    char code[LANGUAGE_CODE_MAX];
    if (length == 0 || length >= sizeof code)
        return -1;
    std::memcpy(code, locale, length);
    code[length] = '\0';
    return language_of_code(code);
}

int language_for_locales(const char* const* locales, int count)
{
    for (int k = 0; k < count; k++) {
        int language = locales[k] ? language_of_locale(locales[k]) : -1;
        if (language >= 0)
            return language;
    }
    int fallback = language_of_code(FALLBACK_CODE);
    return fallback >= 0 ? fallback : LANGUAGE_SOURCE;
}

static int is_set(const char* value) { return value && value[0] != '\0'; }

int environment_locales(const char* (*getenv_fn)(const char* name), char* buffer, int buffer_size,
                        const char** locales, int max)
{
    static const char* const locale_variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};  // gettext's order
    const char* locale = nullptr;
    for (const char* name : locale_variables)
        if (!locale && is_set(getenv_fn(name)))
            locale = getenv_fn(name);
    int count = 0;
    const char* list = getenv_fn("LANGUAGE");
    int plain = locale && (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0);
    if (is_set(list) && locale && !plain && buffer_size > 0) {
        std::strncpy(buffer, list, static_cast<size_t>(buffer_size) - 1);
        buffer[buffer_size - 1] = '\0';
        for (char* name = buffer; count < max - 1 && name;) {
            char* colon = std::strchr(name, ':');
            if (colon)
                *colon = '\0';
            if (name[0] != '\0')
                locales[count++] = name;
            name = colon ? colon + 1 : nullptr;
        }
    }
    if (locale && count < max)
        locales[count++] = locale;
    return count;
}

void use_text_language(int language)
{
    text_language = language >= 0 && language < catalog_language_count ? language : LANGUAGE_SOURCE;
}
