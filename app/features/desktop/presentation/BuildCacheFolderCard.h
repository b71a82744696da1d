#pragma once
// One generated folder on the Build caches page: icon, name and kind, size
// and file count, path inside its location, the last outcome and a checkbox.
#include <QFrame>

#include "app/features/desktop/domain/GeneratedFolder.h"

class QCheckBox;
class QLabel;

namespace bn {

class BuildCacheFolderCard : public QFrame {
    Q_OBJECT
public:
    // Object name "cache-" followed by the folder's path.
    BuildCacheFolderCard(const GeneratedFolder& folder, bool checked, bool enabled, const QString& error,
                         QWidget* parent = nullptr);

    const std::string& path() const { return path_; }
    // Shows a new tick, enabled state and outcome (without emitting toggled).
    void setState(bool checked, bool enabled, const QString& error);
    QLabel* titleLabel() const { return title_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* pathLabel() const { return relative_; }
    QLabel* errorLabel() const { return error_; }
    QCheckBox* checkBox() const { return check_; }

    static QString titleText(const GeneratedFolder& folder);
    static QString sizeText(const GeneratedFolder& folder);
    static QString relativePath(const GeneratedFolder& folder);

Q_SIGNALS:
    void toggled(const std::string& path, bool checked);

private:
    std::string path_;
    QLabel* title_;
    QLabel* size_;
    QLabel* relative_;
    QLabel* error_;
    QCheckBox* check_;
};

}  // namespace bn
