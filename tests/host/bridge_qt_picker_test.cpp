// The real folder panel: a non-blocking directory dialog with the kind's texts.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListView>

#include "bridge_fixture.h"
#include "host/src/grants/QtFolderPicker.h"

namespace {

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
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, folder + "/pick");
}

TEST(QtFolderPickerTest, BlocksItsWindowAndExplainsAboveTheList)
{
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
    const QListView* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_LT(message->mapTo(dialog, QPoint()).y(), list->mapTo(dialog, QPoint()).y());
    dialog->reject();
    ASSERT_TRUE(bntest::spinUntil([&] { return answer.has_value(); }));
}

}  // namespace
