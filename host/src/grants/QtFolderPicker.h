#pragma once
// The folder panel of the real window: a free-standing, non-blocking
// QFileDialog in directory mode.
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
