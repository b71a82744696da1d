#pragma once
// The folder panel of the real window: Qt's own QFileDialog in directory
// mode, window-modal to the window it is given (the pages stay out of reach)
// yet not blocking the event loop. Its message stands above the folder list.
#include <QPointer>
#include <QWidget>

#include "host/src/grants/FolderPicker.h"

namespace bnhost {

class QtFolderPicker : public FolderPicker {
public:
    explicit QtFolderPicker(QWidget* parent = nullptr);
    void open(const FolderPanel& panel, Done done) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace bnhost
