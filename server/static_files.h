// The browser build at /play/, as a CDN's origin serves it: read once at start-up, each file
// with a strong ETag, its Last-Modified, its gzip and brotli forms made then, never per request.
#pragma once

#include "http.h"

#include <string>

// Before listening: every file under `folder`. Throws std::runtime_error when
// `folder` is no folder.
void load_static_files(const std::string& folder);
// GET /play/...: the file for `path` below /play/ ("" for index.html), 304 when the client's
// copy is current, 404 when there is no such file.
void send_static_file(const HttpRequest& req, HttpResponse& res, const std::string& path);
