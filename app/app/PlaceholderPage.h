#pragma once
#include <QWidget>

namespace bn {

// An empty page standing in for a destination whose screen is not built yet.
// It keeps whatever properties the shell sets on it.
class PlaceholderPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int scanRequest MEMBER scanRequest_)
    Q_PROPERTY(bool reloadOnResume MEMBER reloadOnResume_)
public:
    PlaceholderPage(const QString& name, QWidget* parent = nullptr);

private:
    int scanRequest_ = 0;
    bool reloadOnResume_ = false;
};

}  // namespace bn
