#pragma once
// The phone's own confirmation before an app deletes media: "Allow" lets the
// deletion go on; Cancel is the default button, so Enter and Escape both
// keep the files.
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace phonesim {

// Opens the question window-modal on `parent`; `answer` gets true only when
// "Allow" was pressed. The box deletes itself when it closes.
QMessageBox* askToDelete(QWidget* parent, const QStringList& uris, std::function<void(bool allowed)> answer);

}  // namespace phonesim
