#pragma once
// Enter and Return press the focused control, as Space does: push and tool
// buttons, chips, check boxes, filter fields and navigation rows (every
// QAbstractButton). Keys that reach no button go on as before, so a dialog
// still hands them to its default button.
#include <QObject>

class QApplication;

namespace bn {

// Makes Enter and Return press the focused button in every window of `app`;
// a second call changes nothing.
void installEnterActivation(QApplication& app);

}  // namespace bn
