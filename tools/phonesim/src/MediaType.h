#pragma once
// The type of a file from its content, and an image's size from its header.
//
// QMimeDatabase answers every lookup under one lock for the whole process,
// and QImageReader finds its format plugin under another, so a listing that
// asked them for every file would run one file at a time however many
// threads it used. JPEG and PNG, the formats a phone library is made of, are
// recognised here from their first bytes, which any thread may do at once;
// every other file, and a JPEG or PNG whose header cannot be read to the
// end, is asked of QMimeDatabase and QImageReader as before, so the answers
// are the same.
#include <QSize>
#include <QString>

namespace phonesim {

struct MediaType {
    QString mime;  // empty when nothing is known
    QSize size;    // images only; invalid when the header does not say
};

// Any thread.
MediaType mediaTypeOf(const QString& path);
// The same for a file already open at `fd`, whatever its name (the lookups
// handed on to Qt read it through the descriptor too).
MediaType mediaTypeOf(int fd);

}  // namespace phonesim
