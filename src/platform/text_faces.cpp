// Finding the font files behind the game's fonts with fontconfig.
#include "platform/text_faces.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>

static const char GOTHIC_FAMILY[] = "IPAGothic";
static const char BRUSH_FAMILY[] = "KouzanBrushFontGyousyo";
static const char JAPANESE[] = "ja";

static const FcChar8* fc_text(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

// Fontconfig stores weights as integers or, for variable faces, as doubles.
static int face_weight(FcPattern* font)
{
    int weight = FC_WEIGHT_REGULAR;
    double exact = 0.0;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
        return weight;
    if (FcPatternGetDouble(font, FC_WEIGHT, 0, &exact) == FcResultMatch)
        return static_cast<int>(exact);
    return FC_WEIGHT_REGULAR;
}

// Fills `out` from a font fontconfig returned; 0, or -1 when it names no usable file.
static int take_face(FcPattern* font, FaceFile* out)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return -1;
    if (std::strlen(reinterpret_cast<const char*>(file)) >= FACE_PATH_MAX)
        return -1;
    std::snprintf(out->path, sizeof out->path, "%s", reinterpret_cast<const char*>(file));
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    out->index = index;
    out->heavy = face_weight(font) >= FC_WEIGHT_DEMIBOLD;
    return 0;
}

static int has_family(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; i++)
        if (FcStrCmpIgnoreCase(name, fc_text(family)) == 0)
            return 1;
    return 0;
}

static int covers_japanese(FcPattern* font)
{
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch)
        return 0;
    return FcLangSetHasLang(langs, fc_text(JAPANESE)) == FcLangEqual;
}

static int is_monospaced(FcPattern* font)
{
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    return spacing == FC_MONO;
}

// A pattern asking for scalable faces of the given family (or any), language and weight,
// with the system's substitutions applied. The caller destroys it.
static FcPattern* face_query(const char* family, const char* lang, int weight)
{
    FcPattern* query = FcPatternCreate();
    if (!query)
        return nullptr;
    if (family)
        FcPatternAddString(query, FC_FAMILY, fc_text(family));
    if (lang)
        FcPatternAddString(query, FC_LANG, fc_text(lang));
    FcPatternAddInteger(query, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(query, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    return query;
}

// Fontconfig's best match for `family`; with `exact`, only when it really is that family
// and not a substitute. Returns 0 or -1.
static int match_family(const char* family, int weight, int exact, FaceFile* out)
{
    FcPattern* query = face_query(family, nullptr, weight);
    if (!query)
        return -1;
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, query, &result);
    int found = -1;
    if (font && (!exact || has_family(font, family)))
        found = take_face(font, out);
    if (font)
        FcPatternDestroy(font);
    FcPatternDestroy(query);
    return found;
}

// The first face in fontconfig's preference order that covers Japanese (and is monospaced
// when `mono` is set). Returns 0 or -1.
static int first_japanese_face(const char* family, int mono, int weight, FaceFile* out)
{
    FcPattern* query = face_query(family, JAPANESE, weight);
    if (!query)
        return -1;
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, query, FcFalse, nullptr, &result);
    int found = -1;
    for (int i = 0; fonts && i < fonts->nfont && found != 0; i++) {
        FcPattern* font = fonts->fonts[i];
        if (covers_japanese(font) && (!mono || is_monospaced(font)))
            found = take_face(font, out);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(query);
    return found;
}

int find_gothic_face(int weight, FaceFile* out)
{
    if (!FcInit())
        return -1;
    if (match_family(GOTHIC_FAMILY, weight, 1, out) == 0)
        return 0;
    if (first_japanese_face(nullptr, 1, weight, out) == 0)
        return 0;
    if (first_japanese_face(nullptr, 0, weight, out) == 0)
        return 0;
    return match_family(GOTHIC_FAMILY, weight, 0, out);
}

int find_named_face(const char* family, int weight, FaceFile* out)
{
    if (!FcInit() || !family)
        return -1;
    if (match_family(family, weight, 1, out) == 0)
        return 0;
    if (match_family(BRUSH_FAMILY, weight, 1, out) == 0)
        return 0;
    if (first_japanese_face(nullptr, 0, weight, out) == 0)
        return 0;
    return match_family(family, weight, 0, out);
}

// Fontconfig's start-up keeps a few hundred bytes out of reach of any clean-up, once per
// process. The leak checker of sanitizer builds is told to pass over them, so that it reports
// only leaks of our own; other builds never call this.
extern "C" const char* __lsan_default_suppressions(void) { return "leak:libfontconfig.so\n"; }
