/*
 * Shows one generated folder as a card whose texts are worked out once, in the constructor, from
 * the folder passed in. Only its path is kept, and it goes out with toggled when the user changes
 * the box. Later changes come through setState, which touches the tick, the enabled state and the
 * error line but not the name, size or path texts. The static text helpers depend on nothing but
 * the folder they are given.
 */
#include "app/features/desktop/presentation/BuildCacheFolderCard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/AppIcon.h"

namespace bn {

QString BuildCacheFolderCard::titleText(const GeneratedFolder& folder)
{
    QString project = QString::fromStdString(folder.project);
    // A trailing slash would leave the last section empty: "/work/app/" is cut to "/work/app" and
    // gives "app". A lone "/" is kept by the size check, and its empty name falls back to the
    // project text.
    while (project.endsWith(QLatin1Char('/')) && project.size() > 1)
        project.chop(1);
    const QString name = project.section(QLatin1Char('/'), -1);
    return (name.isEmpty() ? project : name) + QStringLiteral(" · ") + QString::fromStdString(folder.kind);
}

QString BuildCacheFolderCard::sizeText(const GeneratedFolder& folder)
{
    const QString size = folder.complete ? formatBytes(folder.bytes) : QStringLiteral("Incomplete scan");
    return size + QStringLiteral(" · %1 files").arg(folder.files);
}

QString BuildCacheFolderCard::relativePath(const GeneratedFolder& folder)
{
    // The prefix ends with a slash so that root "/a/b" does not match "/a/bc/build". With that
    // root, "/a/b/app/build" becomes "app/build"; a path outside the root is shown whole.
    const std::string prefix = folder.root.ends_with('/') ? folder.root : folder.root + "/";
    if (folder.path.starts_with(prefix))
        return QString::fromStdString(folder.path.substr(prefix.size()));
    return QString::fromStdString(folder.path);
}

BuildCacheFolderCard::BuildCacheFolderCard(const GeneratedFolder& folder, bool checked, bool enabled,
                                           const QString& error, QWidget* parent)
    : QFrame(parent), path_(folder.path)
{
    setObjectName(QStringLiteral("cache-") + QString::fromStdString(folder.path));
    setStyleKind(this, StyleKind::Card);
    const auto& colors = AppTheme::colors();

    title_ = new QLabel(titleText(folder), this);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::TitleMedium, colors.onSurface);
    size_ = new QLabel(sizeText(folder), this);
    applyTextStyle(size_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    relative_ = new QLabel(relativePath(folder), this);
    relative_->setWordWrap(true);
    // With the default automatic format, a path that looks like markup would be rendered instead
    // of shown as written.
    relative_->setTextFormat(Qt::PlainText);
    applyTextStyle(relative_, TextStyle::BodySmall, colors.onSurfaceVariant);
    error_ = new QLabel(error, this);
    error_->setObjectName(QStringLiteral("folder-error"));
    error_->setWordWrap(true);
    error_->setVisible(!error.isEmpty());
    applyTextStyle(error_, TextStyle::BodySmall, colors.error);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(size_);
    texts->addWidget(relative_);
    texts->addWidget(error_);

    check_ = new QCheckBox(this);
    check_->setChecked(checked);
    check_->setEnabled(enabled);
    check_->setAccessibleName(titleText(folder));
    // Connected after the initial setChecked, so building a ticked card emits nothing.
    connect(check_, &QCheckBox::toggled, this, [this](bool on) { Q_EMIT toggled(path_, on); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    row->addWidget(new AppIcon(QStringLiteral("folder_outlined"), 22, colors.primary), 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(check_, 0, Qt::AlignVCenter);
}

void BuildCacheFolderCard::setState(bool checked, bool enabled, const QString& error)
{
    // Without this block, setChecked would run the constructor's lambda and report the owner's own
    // update as a user's choice.
    const QSignalBlocker quiet(check_);
    check_->setChecked(checked);
    check_->setEnabled(enabled);
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
}

}  // namespace bn
