/*
 * Builds two kinds of title row from one helper, titleRow, and keeps a section's accessible name
 * equal to its title text.
 */
#include "app/core/widgets/PageHeaders.h"

#include "app/core/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace bn {
namespace {

// Installs the row as the owner's layout, so the owner must not have one yet. The title's stretch
// of 1 takes the spare width and wraps long text, while the action keeps its own width at the end;
// a null action leaves the title alone.
QLabel* titleRow(QWidget* owner, const QString& text, QWidget* action)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* title = new QLabel(text, owner);
    title->setObjectName(QStringLiteral("bnTitle"));
    title->setWordWrap(true);
    applyTextStyle(title, TextStyle::TitleLarge, AppTheme::colors().onSurface);
    row->addWidget(title, 1);
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    return title;
}

}  // namespace

BrandHeader::BrandHeader(QWidget* action, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bnBrandHeader"));
    title_ = titleRow(this, QStringLiteral("BrightNook"), action);
    setAccessibleName(title_->text());
}

SectionTitle::SectionTitle(const QString& title, QWidget* action, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bnSectionTitle"));
    title_ = titleRow(this, title, action);
    setAccessibleName(title);
}

void SectionTitle::setTitle(const QString& title)
{
    title_->setText(title);
    setAccessibleName(title);
}

}  // namespace bn
