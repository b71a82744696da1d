/*
 * Stacks the value label above its caption and keeps assistive technology in step: the caption
 * becomes the accessible name at construction, and setValue writes the same text to the value
 * label and the accessible description.
 */
#include "app/features/dashboard/presentation/Metric.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"

namespace bn {

Metric::Metric(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
{
    value_ = new QLabel(value, this);
    applyTextStyle(value_, TextStyle::TitleMedium);
    label_ = new QLabel(label, this);
    applyTextStyle(label_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(value_);
    column->addWidget(label_);
    setAccessibleName(label);
}

void Metric::setValue(const QString& value)
{
    value_->setText(value);
    setAccessibleDescription(value);
}

}  // namespace bn
