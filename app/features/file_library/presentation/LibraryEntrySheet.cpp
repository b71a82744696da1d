/*
 * Turns one library entry into plain text, one fact a line, and shows it in an information sheet
 * titled with the entry's name. The text is composed apart from any widget, then wrapped in a
 * label that becomes the sheet's body.
 */
#include "app/features/file_library/presentation/LibraryEntrySheet.h"

#include <QLabel>
#include <QStringList>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/file_library/presentation/LibraryTexts.h"

namespace bn {

namespace text = library_review_text;

QString libraryEntryDetails(const DesktopFileEntry& entry)
{
    QStringList lines;
    lines << QStringLiteral("Kind: %1").arg(entry.app ? QStringLiteral("Application") : QStringLiteral("File"));
    // An entry with `complete` unset has a size that covers only part of it, so the number carries
    // a note instead of passing for the total.
    lines << QStringLiteral("Size: %1%2")
                 .arg(formatBytes(entry.bytes), entry.complete ? QString() : QStringLiteral(" (measured in part)"));
    lines << QStringLiteral("Location: %1").arg(QString::fromStdString(entry.path));
    lines << QStringLiteral("Found in: %1").arg(QString::fromStdString(entry.root));
    lines << QStringLiteral("Created: %1").arg(text::shortDateWithYear(entry.created));
    lines << QStringLiteral("Modified: %1").arg(text::shortDateWithYear(entry.modified));
    // `opened` is optional and is read only when set; without it the line stays and says so.
    lines << QStringLiteral("Last opened: %1")
                 .arg(entry.opened ? text::shortDateWithYear(*entry.opened) : QStringLiteral("History unavailable"));
    // One link is the ordinary case, so the line appears from two on.
    if (entry.links > 1)
        lines << QStringLiteral("Hard links: %1").arg(entry.links);
    if (!entry.canTrash)
        lines << QStringLiteral("This item cannot be removed here.");
    return lines.join(QLatin1Char('\n'));
}

InformationSheet* showLibraryEntrySheet(QWidget* context, const DesktopFileEntry& entry)
{
    auto* body = new QLabel(libraryEntryDetails(entry));
    body->setObjectName(QStringLiteral("entry-details"));
    body->setWordWrap(true);
    // Lets the user select the path with the mouse and copy it.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(body, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    return showInformationSheet(context, QString::fromStdString(entry.name), body);
}

}  // namespace bn
