#pragma once
// The pages of one destination, one over the other: the root page below and
// the pages pushed over it. Only the top page shows. A screen finds the stack
// it lives in with PageStack::of(this) and pushes a full page on it; the page
// closes itself with pop() (its back button) or on Escape.
//
//   auto* stack = new PageStack(root, parent);
//   if (PageStack* pages = PageStack::of(this)) pages->push(new ProtectedScreen(container));
#include <QStackedWidget>
#include <functional>

namespace bn {

class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* root, QWidget* parent = nullptr);

    // The nearest stack that `widget` lives in; nullptr when none.
    static PageStack* of(const QWidget* widget);

    QWidget* root() const { return widget(0); }
    QWidget* top() const { return currentWidget(); }
    int depth() const { return count(); }

    // Shows `page` over the current top; the stack owns it from now on.
    void push(QWidget* page);
    // Closes the top page (never the root); it is deleted later.
    void pop();
    // Closes `page` and every page over it.
    void popPage(QWidget* page);

Q_SIGNALS:
    void depthChanged(int depth);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Pushes `page` on the stack `context` lives in; without one the page is
// deleted and false returned.
bool pushPage(const QWidget* context, QWidget* page);

// Pushes the page `make` builds on the stack `context` lives in, handing
// `make` the action that closes that page (and any over it). False, and
// nothing built, when there is no stack or `make` returns null.
//
//   pushClosablePage(this, [&](std::function<void()> close) { return new MyScreen(container, close); });
bool pushClosablePage(const QWidget* context, const std::function<QWidget*(std::function<void()> close)>& make);

}  // namespace bn
