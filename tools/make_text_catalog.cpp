// Compiles the translations into the game: checks every po/CODE.po against the texts the code
// marks (the template xgettext makes) and writes them as the C++ tables of screens/text_catalog.h.
//
// usage: make_text_catalog --pot TEMPLATE.pot --source CODE --out FILE.cpp [PO_FILE]...
// Fails (exit status 1, every fault named on stderr) when a language lacks a text (missing, empty
// or fuzzy), or a translation's % conversions or its number of lines (a help page's three) differ
// from its source's; exit status 2 for a bad command line. A translation of a text the code no longer marks is only warned about.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// One entry of a .po file.
struct PoEntry {
    std::string source;  // msgid
    std::string text;    // msgstr
    bool fuzzy = false;
    bool plural = false;
    int line = 0;
};

// A language from a .po file: its code (the file's name) and its entries by source.
struct PoLanguage {
    std::string code;
    std::string path;
    std::map<std::string, PoEntry> entries;
};

static int faults;

static void fault(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    faults++;
}

// --- Reading .po files ---

// The body of a quoted .po string starting at `line[at]` (the quote), escapes resolved.
static std::string unquote(const std::string& line, size_t at)
{
    std::string out;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; i++) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        char c = line[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

static bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Every entry of the file at `path`; obsolete entries (#~) are left out. Exits on a file that
// cannot be read.
static std::vector<PoEntry> read_po(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_text_catalog: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<PoEntry> entries;
    PoEntry entry;
    std::string* open = nullptr;  // the string continuation lines add to
    bool fuzzy = false;
    std::string line;
    int number = 0;
    auto finish = [&]() {
        if (open)
            entries.push_back(entry);
        entry = PoEntry();
        open = nullptr;
    };
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (starts_with(line, "#,")) {
            fuzzy = line.find("fuzzy") != std::string::npos;
        } else if (starts_with(line, "msgid_plural")) {
            entry.plural = true;
        } else if (starts_with(line, "msgid ")) {
            finish();
            entry.fuzzy = fuzzy;
            entry.line = number;
            fuzzy = false;
            entry.source = unquote(line, line.find('"'));
            open = &entry.source;
        } else if (starts_with(line, "msgstr")) {
            entry.text = unquote(line, line.find('"'));
            open = &entry.text;
        } else if (starts_with(line, "\"") && open) {
            *open += unquote(line, 0);
        }
    }
    finish();
    return entries;
}

// --- Checking ---

// The % conversions of a printf format, each as its stars, length modifier and conversion
// letter ("d", "ld", "*s"); "%%" is none. Flags and widths may differ between languages.
static std::vector<std::string> conversions(const std::string& format)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] != '%')
            continue;
        size_t j = i + 1;
        std::string stars;  // each * takes an int argument of its own
        while (j < format.size() && std::strchr("-+ #0123456789.*'", format[j]))
            stars += format[j++] == '*' ? "*" : "";
        size_t length_start = j;
        while (j < format.size() && std::strchr("hlLqjzt", format[j]))
            j++;
        if (j < format.size() && format[j] != '%')
            found.push_back(stars + format.substr(length_start, j - length_start + 1));
        i = j;
    }
    return found;
}

static std::string shown(const std::string& text)
{
    std::string out = text.substr(0, text.find('\n'));
    return "\"" + out + (out.size() < text.size() ? "...\"" : "\"");
}

// Every source must have a translation that is there, not fuzzy, formats the same arguments and
// has as many lines.
static void check_language(const PoLanguage& language, const std::vector<std::string>& sources)
{
    for (const std::string& source : sources) {
        auto found = language.entries.find(source);
        if (found == language.entries.end()) {
            fault(language.path, "no translation of " + shown(source));
            continue;
        }
        const PoEntry& entry = found->second;
        std::string where = language.path + ":" + std::to_string(entry.line);
        if (entry.plural)
            fault(where, "plural forms are not used by the game: " + shown(source));
        else if (entry.text.empty())
            fault(where, "empty translation of " + shown(source));
        else if (entry.fuzzy)
            fault(where, "fuzzy translation of " + shown(source));
        else if (conversions(entry.text) != conversions(source))
            fault(where, "the % conversions differ from those of " + shown(source));
        else if (std::count(entry.text.begin(), entry.text.end(), '\n') != std::count(source.begin(), source.end(), '\n'))
            fault(where, "the translation has not as many lines as " + shown(source));
    }
    for (const auto& [source, entry] : language.entries)
        if (!std::binary_search(sources.begin(), sources.end(), source))
            std::fprintf(stderr, "%s:%d: warning: %s is no longer in the game\n", language.path.c_str(), entry.line,
                         shown(source).c_str());
}

// --- Writing ---

static std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

static std::string catalog_source(const std::string& source_code, const std::vector<std::string>& sources,
                                  const std::vector<PoLanguage>& languages)
{
    std::ostringstream out;
    out << "// Generated by tools/make_text_catalog.cpp from po/*.po: do not edit.\n"
        << "#include \"screens/text_catalog.h\"\n\n"
        << "const char* const catalog_sources[] = {\n";
    for (const std::string& source : sources)
        out << "    " << literal(source) << ",\n";
    out << "    nullptr,\n};\nconst int catalog_source_count = " << sources.size() << ";\n\n";
    for (const PoLanguage& language : languages) {
        out << "static const char* const texts_" << language.code << "[] = {\n";
        for (const std::string& source : sources)
            out << "    " << literal(language.entries.at(source).text) << ",\n";
        out << "    nullptr,\n};\n";
    }
    out << "\nconst CatalogLanguage catalog_languages[] = {\n    {" << literal(source_code) << ", nullptr},\n";
    for (const PoLanguage& language : languages)
        out << "    {" << literal(language.code) << ", texts_" << language.code << "},\n";
    out << "};\nconst int catalog_language_count = " << languages.size() + 1 << ";\n";
    return out.str();
}

// A language code as a file name gives it: letters, digits and "_" only.
static bool plain_code(const std::string& code)
{
    if (code.empty())
        return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

static int usage(void)
{
    std::fprintf(stderr, "usage: make_text_catalog --pot TEMPLATE.pot --source CODE --out FILE.cpp [PO_FILE]...\n");
    return 2;
}

int main(int argc, char** argv)
{
    std::string pot, source_code, out_path;
    std::vector<std::string> po_paths;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        bool has_value = i + 1 < argc;
        if (argument == "--pot" && has_value)
            pot = argv[++i];
        else if (argument == "--source" && has_value)
            source_code = argv[++i];
        else if (argument == "--out" && has_value)
            out_path = argv[++i];
        else if (starts_with(argument, "--"))
            return usage();
        else
            po_paths.push_back(argument);
    }
    if (pot.empty() || out_path.empty() || !plain_code(source_code))
        return usage();
    std::vector<std::string> sources;
    for (const PoEntry& entry : read_po(pot))
        if (!entry.source.empty())
            sources.push_back(entry.source);
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    std::vector<PoLanguage> languages;
    for (const std::string& path : po_paths) {
        PoLanguage language;
        language.path = path;
        size_t slash = path.find_last_of('/');
        language.code = path.substr(slash == std::string::npos ? 0 : slash + 1);
        language.code = language.code.substr(0, language.code.rfind(".po"));
        if (!plain_code(language.code) || language.code == source_code) {
            fault(path, "the file's name is not a language code other than the source's");
            continue;
        }
        for (const PoEntry& entry : read_po(path))
            if (!entry.source.empty())
                language.entries[entry.source] = entry;
        check_language(language, sources);
        languages.push_back(language);
    }
    if (faults > 0) {
        std::fprintf(stderr, "make_text_catalog: %d fault%s in the translations\n", faults, faults == 1 ? "" : "s");
        return 1;
    }
    std::sort(languages.begin(), languages.end(),
              [](const PoLanguage& a, const PoLanguage& b) { return a.code < b.code; });
    std::string text = catalog_source(source_code, sources, languages);
    std::string temporary = out_path + ".new";
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename(temporary.c_str(), out_path.c_str()) != 0) {
        std::fprintf(stderr, "make_text_catalog: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}
