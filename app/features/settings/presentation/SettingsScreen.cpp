#include "app/features/settings/presentation/SettingsScreen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageHeaders.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/settings/presentation/VersionLine.h"
#include "app/services/Clocks.h"

namespace bn {

namespace {

ListRow* linkRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    return new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18), parent);
}

}  // namespace

SettingsScreen::SettingsScreen(ProviderContainer& container, ReviewRoutes routes, QWidget* parent)
    : QWidget(parent),
      container_(container),
      routes_(std::move(routes))
{
    setObjectName(QStringLiteral("settings-screen"));
    auto* page = new PageContent(this);
    QWidget* body = page->column();
    QVBoxLayout* column = page->columnLayout();
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Settings"), body);
    applyTextStyle(title, TextStyle::HeadlineLarge);
    notice_ = new LocalSaveNotice(container, body);

    auto* library = new Card(0, 0, body);
    history_ = linkRow(QStringLiteral("history"), QStringLiteral("Recent scans"), QString(), library);
    library->addWidget(history_);

    access_ = new Card(0, 0, body);
    access_->setObjectName(QStringLiteral("settings-access"));
    documents_ = linkRow(QStringLiteral("description_outlined"), QStringLiteral("Local documents"),
                         QStringLiteral("Choose files for the next scan"), access_);
    access_->addWidget(documents_);

    auto* privacyCard = new Card(0, 0, body);
    privacy_ = linkRow(QStringLiteral("lock_outline"), QStringLiteral("Privacy"), QString(), privacyCard);
    privacyCard->addWidget(privacy_);

    version_ = new QLabel(appVersionLine(), body);
    version_->setAlignment(Qt::AlignHCenter);
    applyTextStyle(version_, TextStyle::BodySmall);

    page->addWidget(title);
    page->addWidget(notice_);
    column->addSpacing(24);
    page->addWidget(new SectionTitle(QStringLiteral("Your library"), nullptr, body));
    column->addSpacing(12);
    page->addWidget(library);
    column->addSpacing(24);
    page->addWidget(new SectionTitle(QStringLiteral("Access"), nullptr, body));
    column->addSpacing(12);
    page->addWidget(access_);
    column->addSpacing(24);
    page->addWidget(privacyCard);
    column->addSpacing(24);
    page->addWidget(version_);
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(history_, &ListRow::clicked, this, [this] { follow(routes_.openScanHistory, this); });
    connect(privacy_, &ListRow::clicked, this, &SettingsScreen::showPrivacy);
    connect(documents_, &ListRow::clicked, this, &SettingsScreen::pickDocuments);
    container.watch(scanControllerProvider, this,
                    [this](const auto& state) { documents_->setEnabled(!state->isBusy()); });
    container.watch(gmailConfigurationProvider, this,
                    [this](const GmailConfiguration& configuration) { showMailRow(configuration.enabled()); });
}

void SettingsScreen::showMailRow(bool shown)
{
    if (shown == (mail_ != nullptr))
        return;
    if (!shown) {
        delete mail_;
        mail_ = nullptr;
        return;
    }
    mail_ = linkRow(QStringLiteral("mail_outline"), QStringLiteral("Mail"), QStringLiteral("Gmail"), access_);
    access_->addWidget(mail_);
    connect(mail_, &ListRow::clicked, this, &SettingsScreen::openMail);
}

void SettingsScreen::openMail() { follow(routes_.openMail, this); }

void SettingsScreen::pickDocuments()
{
    if (container_.read(scanControllerProvider)->isBusy())
        return;
    // The picker's sentence would otherwise show only on the scan screens.
    QPointer<SettingsScreen> self(this);
    container_.notifier(scanControllerProvider)->pickDocuments().then([self](const Result<void>&) {
        if (!self)
            return;
        if (const auto& message = self->container_.read(scanControllerProvider)->message)
            showSnackbar(self, *message, self->container_.read(oneShotTimerProvider));
    });
}

InformationSheet* SettingsScreen::showPrivacy()
{
    auto* text = new QLabel(QStringList{
        QStringLiteral("Photo and contact analysis stays on this device. Nothing is uploaded to BrightNook."),
        QStringLiteral("You choose what to remove. Photo removals and contact edits may sync to connected accounts. "
                       "Space estimates are not guaranteed savings."),
        QStringLiteral("Your last scan, protected item IDs, settings, and scan summaries are saved locally. Mail "
                       "connects directly to Google only after sign-in; disconnect to revoke access."),
    }
                                .join(QStringLiteral("\n\n")));
    text->setWordWrap(true);
    return showInformationSheet(this, QStringLiteral("Your privacy"), text);
}

PageFactory settingsPageFactory(ProviderContainer& container, ReviewRoutes routes)
{
    return [&container, routes](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new PageStack(new SettingsScreen(container, routes), parent);
    };
}

}  // namespace bn
