// The contacts controller over the simulated phone: the generated contacts
// file is read, its lookalikes are grouped, and merging a group in the
// phone's contact dialog shows up in the app after the open.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "app/features/contacts/application/ContactsController.h"
#include "app/features/contacts/application/ContactsServices.h"
#include "app/services/HostChannels.h"
#include "engine/BinaryMessenger.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/src/ContactDialog.h"
#include "tools/phonesim/src/ContactsFile.h"
#include "tools/phonesim/src/ContactsFixture.h"
#include "tools/phonesim/src/SimulatedContactsHost.h"

using namespace bn;

namespace {

QStringList groupIds(const ContactsState& state)
{
    QStringList groups;
    for (const auto& group : state.duplicates) {
        QStringList ids;
        for (const auto& contact : group)
            ids << contact.id;
        groups << ids.join(u',');
    }
    return groups;
}

TEST(SimulatedContacts, TheControllerReadsTheGeneratedBookAndSeesAMergeMadeOnThePhone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.json"));
    ASSERT_TRUE(phonesim::writeSampleContacts(path));
    QString error;
    auto book = phonesim::readContactsFile(path, &error);
    ASSERT_TRUE(book) << error.toStdString();

    auto messenger = engine::createMessenger();
    phonesim::SimulatedContactsHost host(messenger);
    host.setBook(std::move(*book));
    QWidget window;
    host.setOpener([&](const std::string& id, std::function<void()> done) {
        phonesim::showContactDialog(&window, host, id, std::move(done));
    });
    ProviderContainer container({binaryMessengerProvider.overrideWithValue(messenger)});
    auto controller = container.notifier(contactsControllerProvider);

    const auto refreshed = controller->refresh();
    ASSERT_TRUE(bntest::spinUntil([&] { return refreshed.isReady(); }));
    auto state = container.read(contactsControllerProvider);
    EXPECT_EQ(state->access, "full");
    EXPECT_EQ(state->contacts.size(), 13u);
    EXPECT_EQ(groupIds(*state), (QStringList{"1,5", "2,7", "3,9,12"}));

    // The person opens Ada, merges her lookalike on the phone and closes the dialog.
    const auto opened = controller->open(QStringLiteral("1"));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(bntest::spinUntil([&] {
        dialog = window.findChild<QDialog*>(QStringLiteral("phone-sim-contact"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_FALSE(opened.isReady());  // the app hears back only once the phone's dialog is closed
    auto* merge = dialog->findChild<QPushButton*>(QStringLiteral("phone-sim-merge"));
    ASSERT_TRUE(merge);
    merge->click();
    ASSERT_TRUE(bntest::spinUntil([&] { return opened.isReady(); }));
    // open refreshes: wait for the scan it starts to end.
    ASSERT_TRUE(bntest::spinUntil([&] { return container.read(contactsControllerProvider)->contacts.size() == 12u; }));

    state = container.read(contactsControllerProvider);
    EXPECT_FALSE(state->message);
    EXPECT_EQ(groupIds(*state), (QStringList{"2,7", "3,9,12"}));
    const ContactRecord& ada = state->contacts.front();
    EXPECT_EQ(ada.id, "1");
    EXPECT_EQ(ada.phones, QStringList{"+41 44 123 45 67"});  // the same number once
    EXPECT_EQ(ada.emails, (QStringList{"ada@example.org", "ada.lovelace@example.com"}));
    EXPECT_EQ(host.openedIds(), std::vector<std::string>{"1"});
}

}  // namespace
