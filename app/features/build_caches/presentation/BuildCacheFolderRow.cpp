/*
 * Formats a generated folder into the texts of a list row and adds the row's changing parts:
 * error, tick and whether it can be ticked. A caller may pass an earlier row to skip the
 * formatting, after sameTexts has confirmed that its texts still hold.
 */
#include "app/features/build_caches/presentation/BuildCacheFolderRow.h"

#include "app/core/utils/ByteFormat.h"
#include "app/core/utils/CountText.h"

namespace bn::build_cache_row {

QString titleText(const GeneratedFolder& folder)
{
    QString project = QString::fromStdString(folder.project);
    // Trailing slashes would make the last section empty: "/home/a/app/" becomes "/home/a/app" and
    // gives "app". A lone "/" is kept and shown as it is.
    while (project.endsWith(QLatin1Char('/')) && project.size() > 1)
        project.chop(1);
    const QString name = project.section(QLatin1Char('/'), -1);
    return (name.isEmpty() ? project : name) + QStringLiteral(" · ") + QString::fromStdString(folder.kind);
}

QString sizeText(const GeneratedFolder& folder)
{
    const QString size = folder.complete ? formatBytes(folder.bytes) : QStringLiteral("Incomplete scan");
    return size + QStringLiteral(" · %1 files").arg(localeNumber(folder.files));
}

QString relativePath(const GeneratedFolder& folder)
{
    // The closing slash keeps a root "/work" from matching "/workspace/x". A path outside the root
    // is shown in full.
    const std::string prefix = folder.root.ends_with('/') ? folder.root : folder.root + "/";
    if (folder.path.starts_with(prefix))
        return QString::fromStdString(folder.path.substr(prefix.size()));
    return QString::fromStdString(folder.path);
}

// Has to compare every field that make() turns into text. Stamp and identity are left out because
// no row shows them.
bool sameTexts(const GeneratedFolder& a, const GeneratedFolder& b)
{
    return a.path == b.path && a.root == b.root && a.project == b.project && a.kind == b.kind && a.bytes == b.bytes
           && a.files == b.files && a.complete == b.complete;
}

CardRow make(const GeneratedFolder& folder, bool checked, bool enabled, const QString& error, const CardRow* texts)
{
    CardRow row;
    if (texts) {
        row = *texts;
    } else {
        row.key = QString::fromStdString(folder.path);
        row.icon = QStringLiteral("folder_outlined");
        row.title = titleText(folder);
        row.lines = QStringList{sizeText(folder), relativePath(folder)};
    }
    // Set in both cases, since a copied row still carries the error and tick of its earlier use.
    row.error = error;
    row.checked = checked;
    row.checkable = enabled;
    return row;
}

}  // namespace bn::build_cache_row
