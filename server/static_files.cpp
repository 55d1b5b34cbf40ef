// The browser build in memory: bytes, compressed forms, validators and cache lifetimes, chosen
// once a file; each answer picks a form by Accept-Encoding and checks the client's validators.
#include "static_files.h"

#include "crypto.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <strings.h>
#include <sys/stat.h>

namespace {

enum { BROTLI_START_UP_QUALITY = 9 };

struct FileType {
    const char* extension;
    const char* content_type;
    bool compress;
};
// What each file is; anything else goes as bytes.
const FileType file_types[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", true},
    {".json", "application/json", true},
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".wav", "audio/wav", true},
    {".svg", "image/svg+xml", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", false},
    {".webmanifest", "application/manifest+json", true},
};

struct StaticFile {
    std::string bytes, gzip, brotli;
    std::string content_type;
    std::string etag;  // of the bytes; each compressed form gets its own
    std::string last_modified;
    time_t modified = 0;
    const char* cache_control;
};
std::map<std::string, StaticFile> files;  // by path below the folder

const FileType* type_of(const std::string& name)
{
    for (const FileType& type : file_types) {
        size_t length = std::strlen(type.extension);
        if (name.size() > length && name.compare(name.size() - length, length, type.extension) == 0)
            return &type;
    }
    return nullptr;
}

std::string gzip_of(const std::string& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string brotli_of(const std::string& bytes)
{
    size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    std::string out(size ? size : bytes.size() + 1024, '\0');
    if (!BrotliEncoderCompress(BROTLI_START_UP_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return "";
    out.resize(size);
    return out;
}

std::string http_date(time_t when)
{
    tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// A name with a content hash in it (vireel.3f9a1c2b.js) never changes; anything else may.
bool hashed_name(const std::string& name)
{
    size_t last = name.rfind('.'), before = last == std::string::npos ? last : name.rfind('.', last - 1);
    if (before == std::string::npos)
        return false;
    std::string middle = name.substr(before + 1, last - before - 1);
    return middle.size() >= 8 && middle.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void add_file(const std::string& full_path, const std::string& name, const struct stat& info)
{
    std::ifstream in(full_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    StaticFile file;
    file.bytes = bytes.str();
    const FileType* type = type_of(name);
    file.content_type = type ? type->content_type : "application/octet-stream";
    file.etag = "\"" + sha256_hex(file.bytes).substr(0, 32) + "\"";
    file.modified = info.st_mtime;
    file.last_modified = http_date(info.st_mtime);
    // A name with its content's hash never changes. Anything else is checked on every use (a
    // 304 when unchanged): the script and the wasm of one build must never meet those of
    // another, which keeping either a while after an upgrade would allow.
    file.cache_control = hashed_name(name) ? "public, max-age=31536000, immutable" : "no-cache";
    if (type && type->compress && file.bytes.size() > 256) {
        std::string gzip = gzip_of(file.bytes), brotli = brotli_of(file.bytes);
        if (gzip.size() < file.bytes.size())
            file.gzip = std::move(gzip);
        if (!brotli.empty() && brotli.size() < file.bytes.size())
            file.brotli = std::move(brotli);
    }
    files[name] = std::move(file);
}

void add_folder(const std::string& folder, const std::string& prefix)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        std::string full = folder + "/" + name;
        struct stat info {};
        if (stat(full.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            add_folder(full, prefix + name + "/");
        else if (S_ISREG(info.st_mode))
            add_file(full, prefix + name, info);
    }
    closedir(dir);
}

// How much the client wants `coding` by Accept-Encoding ("gzip;q=0" refuses it).
bool accepts(const std::string& accept_encoding, const char* coding)
{
    std::stringstream list(accept_encoding);
    std::string item;
    while (std::getline(list, item, ',')) {
        size_t start = item.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        size_t end = item.find_first_of(" ;", start);
        if (strcasecmp(item.substr(start, end == std::string::npos ? end : end - start).c_str(), coding) != 0)
            continue;
        size_t q = item.find("q=");
        return q == std::string::npos || std::atof(item.c_str() + q + 2) > 0;
    }
    return false;
}

// True when If-None-Match names `etag` (or "*"), or, without it, If-Modified-Since is no
// earlier than the file.
bool client_copy_current(const HttpRequest& req, const std::string& etag, time_t modified)
{
    if (req.has_header("If-None-Match")) {
        std::string wanted = req.get_header_value("If-None-Match");
        return wanted.find(etag) != std::string::npos || wanted == "*";
    }
    if (!req.has_header("If-Modified-Since"))
        return false;
    tm since{};
    std::string text = req.get_header_value("If-Modified-Since");
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &since);
    return end && *end == '\0' && timegm(&since) >= modified;
}

}  // namespace

void load_static_files(const std::string& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error("--web " + folder + " is not a folder");
    files.clear();
    add_folder(folder, "");
}

void send_static_file(const HttpRequest& req, HttpResponse& res, const std::string& path)
{
    auto found = files.find(path.empty() || path.back() == '/' ? path + "index.html" : path);
    if (found == files.end()) {
        res.status = 404;
        res.set_content("No such file.\n", "text/plain; charset=utf-8");
        return;
    }
    const StaticFile& file = found->second;
    std::string accept = req.get_header_value("Accept-Encoding");
    const std::string* body = &file.bytes;
    std::string etag = file.etag;
    if (!file.brotli.empty() && accepts(accept, "br")) {
        body = &file.brotli;
        etag.insert(etag.size() - 1, "-br");
        res.set_header("Content-Encoding", "br");
    } else if (!file.gzip.empty() && accepts(accept, "gzip")) {
        body = &file.gzip;
        etag.insert(etag.size() - 1, "-gz");
        res.set_header("Content-Encoding", "gzip");
    }
    if (!file.gzip.empty() || !file.brotli.empty())
        res.set_header("Vary", "Accept-Encoding");
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", file.last_modified);
    res.set_header("Cache-Control", file.cache_control);
    res.set_header("X-Content-Type-Options", "nosniff");
    if (client_copy_current(req, etag, file.modified)) {
        res.status = 304;
        res.headers.erase(std::remove_if(res.headers.begin(), res.headers.end(),
                                         [](const auto& h) { return h.first == "Content-Encoding"; }),
                          res.headers.end());
        return;
    }
    res.status = 200;
    res.set_shared_content(body, file.content_type);
}
