/*
 * Declares the sidebar and its rows. The sidebar turns a row's click into selected() and passes
 * the owner's choice back down through setSelectedIndex(), so the rows hold no selection logic of
 * their own.
 */
#pragma once
// The sidebar of wide desktop windows: the product name and one row per destination.
#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "app/app/Destination.h"

class QVariantAnimation;

namespace bn {

class NavigationRow : public QAbstractButton {
    Q_OBJECT
public:
    NavigationRow(const Destination& destination, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Destination destination_;
    bool selected_ = false;
    // Follows selected_ with a delay, so in mid-fade the two can disagree.
    double highlight_ = 0.0;  // 0 = plain, 1 = selected background
    QVariantAnimation* animation_ = nullptr;
};

class DesktopNavigation : public QWidget {
    Q_OBJECT
public:
    DesktopNavigation(const std::vector<Destination>& destinations, QWidget* parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<NavigationRow*> rows_;
    // -1 until the owner makes the first selection; an index is stored as given, without a range
    // check.
    int selectedIndex_ = -1;
};

}  // namespace bn
