#pragma once
// Text fitted into a few lines of a given width: broken at word boundaries,
// or anywhere inside a word too long for a line (file names), and, when it
// still takes more lines, shortened in the middle with an ellipsis, so its
// start and its end (an extension, a " (1)") both stay readable.
//
//   painter.drawText(rect, 0, fitText(name, font, rect.width(), 2));  // lines joined by '\n'
//   fitPath("/home/ada/Pictures/Copies/a.jpg", font, narrow, 1)        // "…/Copies/a.jpg"
#include <QFont>
#include <QString>

namespace bn {

// The fitted lines joined by '\n'; maxLines < 1 or width < 1: the text as it is.
QString fitText(const QString& text, const QFont& font, int width, int maxLines);
// The same for a path: when it does not fit, its first folders give way to
// "…/", so its last folders and its name stay readable; a name too long on
// its own is fitted as fitText does.
QString fitPath(const QString& path, const QFont& font, int width, int maxLines);

}  // namespace bn
