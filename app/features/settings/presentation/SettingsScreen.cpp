/*
 * Builds the phone's settings page as a column of cards and opens further pages or a privacy sheet
 * from their rows. Most of the page is fixed after construction; the mail row is the exception,
 * added and removed by `showMailRow` as the watched Gmail configuration changes. Rows that lead to
 * another screen create it on each click and hand it to `pushPage`.
 */
#include "app/features/settings/presentation/SettingsScreen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageHeaders.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/presentation/MailScreen.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/features/settings/presentation/VersionLine.h"

namespace bn {

namespace {

// Gives the page's link rows the same 18 px chevron.
ListRow* linkRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    return new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18), parent);
}

}  // namespace

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("settings-screen"));
    auto* page = new PageContent(this);
    QWidget* body = page->column();
    QVBoxLayout* column = page->columnLayout();
    // The column adds no spacing of its own, so the gaps are set by hand below: 24 px between
    // sections and 12 px between a section title and its card.
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Settings"), body);
    applyTextStyle(title, TextStyle::HeadlineLarge);
    notice_ = new LocalSaveNotice(container, body);

    auto* library = new Card(0, 0, body);
    history_ = linkRow(QStringLiteral("history"), QStringLiteral("Recent scans"), QString(), library);
    library->addWidget(history_);

    // Starts out empty; `showMailRow` fills it.
    access_ = new Card(0, 0, body);
    access_->setObjectName(QStringLiteral("settings-access"));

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

    // The click handler runs long after the constructor has returned, so it keeps a copied
    // pointer. The container is not owned and must outlive the page.
    ProviderContainer* owner = &container;
    connect(history_, &ListRow::clicked, this, [this, owner] { pushPage(this, new ScanHistoryScreen(*owner)); });
    connect(privacy_, &ListRow::clicked, this, &SettingsScreen::showPrivacy);
    container.watch(gmailConfigurationProvider, this,
                    [this](const GmailConfiguration& configuration) { showMailRow(configuration.enabled()); });
}

// `mail_` itself records whether the row exists, so repeated calls with the same value do nothing:
// two configurations in a row that are both enabled still give one row.
void SettingsScreen::showMailRow(bool shown)
{
    if (shown == (mail_ != nullptr))
        return;
    if (!shown) {
        // Deleting the row also takes it out of its parent and ends its click connection. The
        // pointer must be reset, or the next call would take the row as still present and
        // `mailRow()` would return a dangling pointer.
        delete mail_;
        mail_ = nullptr;
        return;
    }
    // A row added again is a new widget, so its click has to be connected each time.
    mail_ = linkRow(QStringLiteral("mail_outline"), QStringLiteral("Mail"), QStringLiteral("Gmail"), access_);
    access_->addWidget(mail_);
    connect(mail_, &ListRow::clicked, this, &SettingsScreen::openMail);
}

// The close callback is needed to construct the screen, before there is a pointer to it. Both
// share a holder that is filled in before the push; its QPointer turns null once the screen is
// gone, so a late close does nothing.
void SettingsScreen::openMail()
{
    // The mail screen's back takes its own page off the stack.
    auto page = std::make_shared<QPointer<QWidget>>();
    auto* screen = new MailScreen(container_, {.close = [page] {
                                      if (*page)
                                          closePageOf(*page);
                                  }});
    *page = screen;
    pushPage(this, screen);
}

// Joins the three paragraphs with blank lines into one wrapping label, so the sheet gets a single
// content widget.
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

// The screen becomes the first page of its own stack, which is where the pages it pushes can go.
// The container is captured by reference and must outlive the factory.
PageFactory settingsPageFactory(ProviderContainer& container)
{
    return [&container](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new PageStack(new SettingsScreen(container), parent);
    };
}

}  // namespace bn
