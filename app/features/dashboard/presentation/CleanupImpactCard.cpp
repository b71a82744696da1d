/*
 * Shows the cleanup totals on a card that redraws whenever the local data changes. The constructor
 * builds the widgets and then watches the provider; each update goes through cleanupImpactText and
 * sets texts and visibility. The last totals are kept so that the info button can open a sheet
 * with the same figures. Retrying a failed save is passed to the local data notifier.
 */
#include "app/features/dashboard/presentation/CleanupImpactCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/dashboard/application/CleanupImpactText.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

CleanupImpactCard::CleanupImpactCard(ProviderContainer& container, QWidget* parent) : Card(24, 6, parent)
{
    setObjectName(QStringLiteral("cleanup-impact-card"));
    const ColorScheme& c = AppTheme::colors();
    auto* heading = new QLabel(QStringLiteral("Cleaned up"), this);
    applyTextStyle(heading, TextStyle::TitleSmall);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About cleanup totals"), this);
    info_->setIconSize({18, 18});
    auto* head = new QHBoxLayout;
    head->addWidget(heading, 1);
    head->addWidget(info_);
    column()->addLayout(head);

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("cleanup-impact-bytes"));
    applyTextStyle(total_, TextStyle::HeadlineLarge, c.primary);
    // Starts from the font applyTextStyle has just set, so only the weight and letter spacing
    // differ from the headline style. Styling the label after this could undo them.
    QFont font = total_->font();
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    total_->setFont(font);
    // Holds the color scheme by reference and is used only inside this constructor; do not store
    // it for later.
    const auto caption = [this, &c] {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        applyTextStyle(label, TextStyle::BodySmall, c.onSurfaceVariant);
        return label;
    };
    caption_ = caption();
    note_ = caption();
    note_->setText(QStringLiteral("Recently Deleted may still use storage"));
    saveFailed_ = caption();
    saveFailed_->setText(QStringLiteral("Total updated for this session. Saving failed."));
    retry_ = makeTextButton(QStringLiteral("Retry saving"), this);
    addWidget(total_);
    addWidget(caption_);
    addWidget(note_);
    addWidget(saveFailed_);
    column()->addWidget(retry_, 0, Qt::AlignLeft);

    // The retry handler keeps this plain pointer, so the container must outlive the card.
    ProviderContainer* owner = &container;
    connect(info_, &QToolButton::clicked, this, &CleanupImpactCard::showTotals);
    connect(retry_, &QPushButton::clicked, this, [owner] { owner->notifier(localDataProvider)->retry(); });
    // Registered last because render writes to the labels and the retry button, whose pointers
    // have no initial value until they are created above.
    container.watch(localDataProvider, this, [this](const auto& data) { render(*data); });
}

void CleanupImpactCard::render(const LocalData& data)
{
    // Keeps a copy of the totals, since the sheet may be opened long after this call and the data
    // reference is not held.
    shown_ = data.cleanup;
    const CleanupImpactText text = cleanupImpactText(data);
    total_->setText(text.total);
    caption_->setText(text.caption);
    // The fixed texts were set once in the constructor, so only visibility changes here. The
    // failure text and the retry button share one flag and appear together.
    note_->setVisible(text.recentlyDeletedNote);
    saveFailed_->setVisible(text.saveFailed);
    retry_->setVisible(text.saveFailed);
}

InformationSheet* CleanupImpactCard::showTotals()
{
    // Created without a parent because it is handed to the information sheet below.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The labels are filled once from the stored totals, so a sheet that is already open does not
    // follow later updates.
    for (const QString& paragraph : cleanupTotalsParagraphs(shown_)) {
        auto* label = new QLabel(paragraph, body);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft);
        column->addWidget(label);
    }
    return showInformationSheet(this, QStringLiteral("Your cleanup impact"), body);
}

}  // namespace bn
