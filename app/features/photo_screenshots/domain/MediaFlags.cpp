#include "app/features/photo_screenshots/domain/MediaFlags.h"

#include <QRegularExpression>

namespace bn {

namespace {
constexpr qint64 kYearSeconds = 31'536'000;

// Every name or folder the rules below accept holds "screen" in some case:
// a library of thousands of items is mostly decided by this test alone,
// without a lowered copy and a regular expression per item.
bool mentionsScreen(const QString& text) { return text.contains(u"screen", Qt::CaseInsensitive); }
}  // namespace

bool isScreenshot(const MediaItem& item)
{
    if (!item.isImage() || item.isDocument)
        return false;
    if (item.screenshot)
        return true;
    if (!mentionsScreen(item.path) && !mentionsScreen(item.name))
        return false;
    static const QRegularExpression folder(QStringLiteral("(^|/)(screenshots?|screen[_ ]?captures?)(/|$)"));
    static const QRegularExpression name(QStringLiteral("^screenshot([_ .-]|\\d|$)"));
    return folder.match(item.path.toLower()).hasMatch() || name.match(item.name.toLower()).hasMatch();
}

bool isScreenRecording(const MediaItem& item)
{
    if (!item.isVideo() || item.isDocument)
        return false;
    if (item.screenRecording)
        return true;
    if (!mentionsScreen(item.path) && !mentionsScreen(item.name))
        return false;
    static const QRegularExpression pattern(QStringLiteral("screen[ _-]?(record|capture)|recording[ _-]?screen"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(item.name + u' ' + item.path).hasMatch();
}

bool isOlderPhoto(const MediaItem& item, qint64 nowSecs)
{
    return item.isImage() && !item.isDocument && !isScreenshot(item) && item.date > 0
           && item.date < nowSecs - kYearSeconds;
}

}  // namespace bn
