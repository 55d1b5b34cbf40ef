// The translations compiled into the game: tables generated at build time from po/*.po by
// tools/make_text_catalog.cpp, read by the lookup in language.cpp.
#pragma once

// One language: its code and its texts, text i translating catalog_sources[i] (nullptr for the
// source language, whose texts are the sources themselves).
struct CatalogLanguage {
    const char* code;
    const char* const* texts;
};

extern const char* const catalog_sources[];  // every text the code marks, in strcmp order
extern const int catalog_source_count;
extern const CatalogLanguage catalog_languages[];  // 0 is the source language, the rest by code
extern const int catalog_language_count;
