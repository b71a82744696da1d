#pragma once
// Generated photo folders for tests, benchmarks and trying the simulated
// phone by hand. A pattern photo is 9 x 8 coloured blocks; at a size that is a
// whole multiple of 9 x 8 any smooth downscale to 9 x 8 gives its exact blocks.
#include <QDateTime>
#include <QImage>
#include <QString>

namespace phonesim {

// 9 x 8 blocks of pseudo-random colours from `seed`, each block w/9 x h/8
// pixels; `brighten` is added to every channel (clamped).
QImage patternPhoto(quint32 seed, QSize size = QSize(90, 80), int brighten = 0);
// Writes the image ("PNG" or "JPEG") and sets the modification time when valid.
bool writePhoto(const QString& path, const QImage& image, const char* format = "PNG", const QDateTime& modified = {},
                int quality = 90);
// Copies a file byte for byte, with its own modification time.
bool copyPhoto(const QString& from, const QString& to, const QDateTime& modified = {});
// A file the content sniffer reads as video/mp4.
bool writeFakeVideo(const QString& path, qint64 bytes);

struct GeneratedLibrary {
    int photos = 0;
    int exactCopies = 0;  // extra copies, each of an earlier photo
    int nearCopies = 0;   // re-encoded, resized or brighter versions
    int screenshots = 0;
    int old = 0;  // dated two years back
    int videos = 0;
};

// A mixed library of about `count` photos under `dir` (640 x 480 JPEGs,
// some exact copies, some near copies, some screenshots, some old, one large
// photo and a few videos). Deterministic for a seed.
GeneratedLibrary generateLibrary(const QString& dir, int count, quint32 seed = 1);

}  // namespace phonesim
