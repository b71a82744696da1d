#pragma once
// The image bytes the simulated host sends for thumbnail, preview and
// facePreview, and the scripted decompression bomb.
#include <QByteArray>
#include <QString>
#include <optional>

#include "engine/Value.h"

namespace phonesim {

// The file as stored when it fits within maxSide (0: always as stored), else a
// JPEG scaled to fit. nullopt when it cannot be read. Any thread.
std::optional<QByteArray> imageReply(const QString& path, int maxSide);
// A PNG of a few dozen bytes whose header declares 60000 x 60000 pixels.
QByteArray decompressionBombPng();
engine::Bytes toBytes(const QByteArray& bytes);

}  // namespace phonesim
