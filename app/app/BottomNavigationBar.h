/*
 * Declares the bar and its items, which are checked and painted by their own flag rather than by
 * the button's checked state. The bar reports clicks through selected() and changes its look only
 * through setSelectedIndex().
 */
#pragma once
// The bottom navigation bar of phones and narrow desktop windows.
#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "app/app/Destination.h"

namespace bn {

class BottomNavigationItem : public QAbstractButton {
    Q_OBJECT
public:
    BottomNavigationItem(const Destination& destination, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A copy, so the item does not depend on the list it was built from.
    Destination destination_;
    bool selected_ = false;
};

class BottomNavigationBar : public QWidget {
    Q_OBJECT
public:
    BottomNavigationBar(const std::vector<Destination>& destinations, QWidget* parent = nullptr);
    void setSelectedIndex(int index);
    int count() const { return int(items_.size()); }
    // Throws std::out_of_range for a bad index, a negative one included.
    BottomNavigationItem* item(int index) const { return items_.at(index); }

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BottomNavigationItem*> items_;
};

}  // namespace bn
