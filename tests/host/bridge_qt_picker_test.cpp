// The real folder panel: a non-blocking directory dialog with the kind's texts.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListView>

#include "bridge_fixture.h"
#include "host/src/grants/QtFolderPicker.h"

namespace {

// Drives the real folder panel from outside: a test opens the picker, finds the visible dialog
// among the application's top-level widgets, then accepts or rejects it. open() returns at once,
// and the choice comes through a callback while the event loop turns, so the tests spin until it
// is there. That callback writes to a local variable, so each test waits for its answer before it
// ends.
QFileDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(QtFolderPickerTest, ShowsThePanelAndAnswersTheChoice)
{
    QTemporaryDir temp;
    const std::string folder = bnhost::resolvedPath(temp.path().toStdString());
    bnhost::QtFolderPicker picker;
    // The outer optional tells whether the callback has run, the inner one whether a folder was
    // chosen. A cancelled panel is therefore a set outer value holding nullopt.
    std::optional<std::optional<std::string>> answer;
    picker.open({"Choose Downloads", "Allow your Downloads folder once.", "Use this folder", folder},
                [&](std::optional<std::string> chosen) { answer = chosen; });
    EXPECT_FALSE(answer);  // returns before a choice
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Choose Downloads");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Use this folder");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder);
    bool messageShown = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        messageShown = messageShown || label->text() == "Allow your Downloads folder once.";
    EXPECT_TRUE(messageShown);

    dialog->reject();
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST(QtFolderPickerTest, TheFilesOfTheFolderItOpensAtAreNotRead)
{
    // Reading a file would move its access time, its last-opened history.
    QTemporaryDir temp;
    const std::string folder = bnhost::resolvedPath(temp.path().toStdString());
    const std::string file = folder + "/tool-x86_64";
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after 7 of the 11 bytes. The literal is split so that the letters E and A are not read as
    // further hex digits of the escapes before them.
    bridgetest::writeFile(file, std::string("\x7f"
                                            "ELF\x02\x01\x01\x00"
                                            "AI\x02",
                                            11)
                                    + std::string(5000, '\0'));
    // Under the common relatime mount option, a read updates the access time when it is older than
    // the modification time. With these values even one read would show.
    const timespec times[2] = {{1000000000, 0}, {1500000000, 0}};  // accessed before it was last changed
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    bnhost::QtFolderPicker picker;
    std::optional<std::optional<std::string>> answer;
    picker.open({"t", "m", "Use this folder", folder}, [&](std::optional<std::string> chosen) { answer = chosen; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Gives the dialog time to list the folder and ask for its icons, which happens through the
    // event loop.
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    ASSERT_NE(dialog->iconProvider(), nullptr);
    const QFileInfo info(QString::fromStdString(file));
    // Asked directly too, so the check does not depend on whether the list got as far as this
    // file.
    dialog->iconProvider()->icon(info);
    // The general word, not a type worked out from the file's content.
    EXPECT_EQ(dialog->iconProvider()->type(info).toStdString(), "File");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    dialog->reject();
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
}

TEST(QtFolderPickerTest, AcceptedFolderIsAnswered)
{
    QTemporaryDir temp;
    const std::string folder = bnhost::resolvedPath(temp.path().toStdString());
    bridgetest::makeDir(folder + "/pick");
    bnhost::QtFolderPicker picker;
    std::optional<std::optional<std::string>> answer;
    picker.open({"t", "m", "Use this folder", folder}, [&](std::optional<std::string> chosen) { answer = chosen; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(folder + "/pick"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
    // Checks the inner optional: the wait above proves an answer, not that it holds a folder.
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, folder + "/pick");
}

TEST(QtFolderPickerTest, BlocksItsWindowAndExplainsAboveTheList)
{
    // Declared before the picker, so it is destroyed after it and the parent pointer stays valid
    // throughout.
    QWidget window;
    window.resize(900, 700);
    window.show();
    bnhost::QtFolderPicker picker(&window);
    std::optional<std::optional<std::string>> answer;
    picker.open({"Choose Downloads", "Allow your Downloads folder once.", "Use this folder", "/"},
                [&](std::optional<std::string> chosen) { answer = chosen; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    // Qt refuses input to the window behind while this is the active modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);

    const QLabel* message = dialog->findChild<QLabel*>("folder-panel-message");
    // "listView" is the object name Qt's own dialog gives its file list, so this lookup needs the
    // Qt panel and not a native one.
    const QListView* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(list, nullptr);
    // The two widgets may sit in different parents, so their corners are mapped to the dialog
    // before the heights are compared; the smaller y is the higher one.
    EXPECT_LT(message->mapTo(dialog, QPoint()).y(), list->mapTo(dialog, QPoint()).y());
    dialog->reject();
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
}

}  // namespace
