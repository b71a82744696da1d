/*
 * Shows the error held in the local data and hides itself when a later state carries none. The
 * retry button only calls the notifier; the watch alone updates the text and the visibility.
 */
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

LocalSaveNotice::LocalSaveNotice(ProviderContainer& container, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("local-save-notice"));
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    applyTextStyle(text_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    retry_ = makeTextButton(QStringLiteral("Retry save"), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text_);
    column->addWidget(retry_, 0, Qt::AlignLeft);
    ProviderContainer* owner = &container;
    connect(retry_, &QPushButton::clicked, this, [owner] { owner->notifier(localDataProvider)->retry(); });
    container.watch(localDataProvider, this, [this](const auto& data) {
        text_->setText(data->error.value_or(QString()));
        // The whole widget is hidden, not just the label, so the button goes with it and a
        // surrounding layout closes the gap.
        setVisible(data->error.has_value());
    });
}

}  // namespace bn
