// Name checks through ICU's normalisation, character tables and look-alike rules.
#include "names.h"

#include <unicode/uchar.h>
#include <unicode/uspoof.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

// Longest input looked at: far beyond 16 characters of any script, so nothing useful is cut.
enum { NAME_MAX_INPUT_BYTES = 256 };

static bool to_utf16(const std::string& utf8, std::u16string* out)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    std::vector<UChar> buffer(utf8.size() + 1);
    u_strFromUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error))
        return false;
    out->assign(reinterpret_cast<char16_t*>(buffer.data()), static_cast<size_t>(length));
    return true;
}

static std::string to_utf8(const std::u16string& text)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    std::string out(text.size() * 3 + 1, '\0');
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, reinterpret_cast<const UChar*>(text.data()),
                static_cast<int32_t>(text.size()), &error);
    out.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
    return out;
}

static bool normalize(const UNormalizer2* form, const std::u16string& in, std::u16string* out)
{
    UErrorCode error = U_ZERO_ERROR;
    std::vector<UChar> buffer(in.size() * 4 + 16);
    int32_t length = unorm2_normalize(form, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                      buffer.data(), static_cast<int32_t>(buffer.size()), &error);
    if (U_FAILURE(error))
        return false;
    out->assign(reinterpret_cast<char16_t*>(buffer.data()), static_cast<size_t>(length));
    return true;
}

// The kinds of character a name may hold, by Unicode general category.
static bool is_letter_or_digit(int8_t kind)
{
    switch (kind) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_DECIMAL_DIGIT_NUMBER:
        return true;
    default:
        return false;
    }
}
static bool is_mark(int8_t kind) { return kind == U_NON_SPACING_MARK || kind == U_COMBINING_SPACING_MARK; }

// Walks the characters of an NFC name: "" when every one is allowed where it stands.
static std::string check_characters(const std::u16string& text, int* count)
{
    *count = 0;
    UChar32 previous = 0;
    for (size_t i = 0; i < text.size();) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        int8_t kind = u_charType(c);
        bool punctuation = c == '-' || c == '_' || c == '.';
        if (c == ' ') {
            if (*count == 0 || previous == ' ')
                return "a name cannot start with a space or hold two in a row";
        } else if (is_mark(kind)) {
            if (*count == 0)
                return "a name cannot start with a combining mark";
        } else if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            return "a name cannot hold invisible characters";  // the Hangul fillers are letters
        } else if (!is_letter_or_digit(kind) && !punctuation) {
            return "a name holds letters, digits, spaces, '-', '_' and '.' only";
        }
        previous = c;
        (*count)++;
    }
    if (previous == ' ')
        return "a name cannot end with a space";
    return "";
}

// A name that could pass for another on the page: letters of scripts that are not written
// together (a Cyrillic "а" among Latin ones: "аdmin"), digits of two systems, or marks that
// draw nothing new. Japanese, Korean and Chinese mixes, and Latin with any one script that
// is not Cyrillic or Greek, are names people have.
static std::string check_look_alikes(const std::u16string& nfc)
{
    struct Checker {
        USpoofChecker* checker = nullptr;
        Checker()
        {
            UErrorCode error = U_ZERO_ERROR;
            checker = uspoof_open(&error);
            uspoof_setChecks(checker, USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE, &error);
            uspoof_setRestrictionLevel(checker, USPOOF_MODERATELY_RESTRICTIVE);
            if (U_FAILURE(error)) {
                uspoof_close(checker);
                checker = nullptr;
            }
        }
        ~Checker() { uspoof_close(checker); }
    };
    static const Checker spoof;  // read-only once made: ICU lets threads share it
    if (!spoof.checker)
        return "names cannot be checked now";
    UErrorCode error = U_ZERO_ERROR;
    int32_t found = uspoof_check2(spoof.checker, reinterpret_cast<const UChar*>(nfc.data()),
                                  static_cast<int32_t>(nfc.size()), nullptr, &error);
    if (U_FAILURE(error))
        return "names cannot be checked now";
    if (found & USPOOF_RESTRICTION_LEVEL)
        return "a name cannot mix scripts that are not written together (it could pass for another name)";
    if (found & USPOOF_MIXED_NUMBERS)
        return "a name cannot mix digits of different number systems";
    if (found & USPOOF_INVISIBLE)
        return "a name cannot repeat a combining mark";
    return "";
}

std::string check_player_name(const std::string& raw, PlayerName* name)
{
    if (raw.size() > NAME_MAX_INPUT_BYTES)
        return "a name is 1 to 16 characters";
    std::u16string text, nfc, key;
    if (!to_utf16(raw, &text))
        return "a name must be UTF-8";
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc_form = unorm2_getNFCInstance(&error);
    const UNormalizer2* key_form = unorm2_getNFKCCasefoldInstance(&error);
    if (U_FAILURE(error) || !normalize(nfc_form, text, &nfc) || !normalize(key_form, nfc, &key))
        return "the name cannot be normalised";
    int count = 0;
    std::string why = check_characters(nfc, &count);
    if (!why.empty())
        return why;
    if (count < NAME_MIN_CHARACTERS || count > NAME_MAX_CHARACTERS)
        return "a name is 1 to 16 characters";
    why = check_look_alikes(nfc);
    if (!why.empty())
        return why;
    name->text = to_utf8(nfc);
    name->key = to_utf8(key);
    return "";
}
