#!/usr/bin/env python3
"""Names the browser build's files after their contents, lists them for the page and the service worker.

usage: tools/web_layout.py FOLDER SERVICE_WORKER_SOURCE ASSET_FOLDER

In FOLDER (laid out by make_web.sh): the game's script, wasm, the page's script and every file of
ASSET_FOLDER (the game's pictures and sounds) get the first hex digits of their SHA-256 in their names (vireel.3f2a...wasm), so a
host may cache them for a year; files.json (hashed too) tells the page which pictures the title
needs before its first frame, which come after it, and the hashed name of every game file;
index.html names the scripts, the wasm and files.json; service_worker.js lists every file of the
build with a version that changes with any of them.
"""
import hashlib
import json
import os
import sys

HASH_DIGITS = 12
TITLE_PICTURES = 'title_'  # the title's own pictures, in the asset folder: all the first frame needs


def content_name(folder, name):
    """Renames FOLDER/name to its hashed name; returns that name."""
    with open(os.path.join(folder, name), 'rb') as source:
        digest = hashlib.sha256(source.read()).hexdigest()[:HASH_DIGITS]
    stem, extension = os.path.splitext(name)
    hashed = f'{stem}.{digest}{extension}'
    os.rename(os.path.join(folder, name), os.path.join(folder, hashed))
    return hashed


def files_under(folder, sub):
    found = []
    for root, _, names in os.walk(os.path.join(folder, sub)):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return sorted(found)


def main():
    folder, worker_source, assets = sys.argv[1], sys.argv[2], sys.argv[3]
    data = files_under(folder, assets)
    urls = {name: content_name(folder, name) for name in data}
    pictures = [name for name in data if name.endswith('.png')]
    listing = {
        'title': [name for name in pictures if name.startswith(f'{assets}/{TITLE_PICTURES}')],
        'later': [name for name in pictures if not name.startswith(f'{assets}/{TITLE_PICTURES}')],
        'urls': urls,
    }
    with open(os.path.join(folder, 'files.json'), 'w') as out:
        json.dump(listing, out, indent=0, sort_keys=True)
    names = {name: content_name(folder, name) for name in ['vireel.js', 'vireel.wasm', 'vireel_page.js', 'files.json']}

    page_path = os.path.join(folder, 'index.html')
    with open(page_path) as page:
        html = page.read()
    for plain in ['data-files="files.json"', 'data-wasm="vireel.wasm"', 'src="vireel_page.js"', 'src="vireel.js"']:
        if plain not in html:
            sys.exit(f'index.html: no {plain}')
        file = plain.split('"')[1]
        html = html.replace(plain, plain.replace(file, names[file]))
    with open(page_path, 'w') as page:
        page.write(html)

    every = sorted(os.path.relpath(os.path.join(root, name), folder)
                   for root, _, files in os.walk(folder) for name in files)
    version = hashlib.sha256()
    for name in every:
        with open(os.path.join(folder, name), 'rb') as source:
            version.update(name.encode() + b'\0' + source.read())
    with open(worker_source) as source:
        worker = source.read()
    worker = worker.replace('@VERSION@', version.hexdigest()[:16]).replace('@FILES@', json.dumps(every))
    with open(os.path.join(folder, 'service_worker.js'), 'w') as out:
        out.write(worker)


main()
