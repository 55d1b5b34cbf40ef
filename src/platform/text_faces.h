// Finding the font files behind the game's fonts with fontconfig.
#pragma once

enum { FACE_PATH_MAX = 1024 };

// A face on disk as fontconfig names it: the file, the face within it, and whether the face
// is drawn heavy already (so no bold needs to be faked on top).
struct FaceFile {
    char path[FACE_PATH_MAX];
    int index;
    int heavy;
};

// The gothic the default font and every font's missing glyphs are built from:
// "IPAGothic", else a monospaced Japanese face, else any Japanese face, else whatever face
// fontconfig offers. Returns 0, or -1 when there is no face at all.
int find_gothic_face(int weight, FaceFile* out);

// A font's face: the one called `family` when installed, else the gyosho brush face,
// else any face that covers Japanese, else fontconfig's own substitute. Returns 0 or -1.
int find_named_face(const char* family, int weight, FaceFile* out);
