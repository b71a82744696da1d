#pragma once
// A drop-down filter: an outlined field with the label floating on its
// border, the current value's text and an expand-more icon. Clicking opens a
// menu of every value, the current one checked; choosing one calls the
// change action with its key. Without a change action the field is disabled
// and opens nothing. A current value that is not among the keys shows no
// text and checks nothing.
#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

#include <QMenu>

namespace bn {

class FilterControl : public QAbstractButton {
    Q_OBJECT
public:
    using Options = QList<QPair<QVariant, QString>>;  // key and display text, in menu order
    using ChangeAction = std::function<void(const QVariant& key)>;

    FilterControl(const QString& label, const QVariant& current, Options options, ChangeAction onChange = {},
                  QWidget* parent = nullptr);

    QString label() const { return label_; }
    QVariant current() const { return current_; }
    void setCurrent(const QVariant& current);
    const Options& options() const { return options_; }
    void setOptions(Options options);
    void setChangeAction(ChangeAction onChange);

    // The display text of the current value; empty when it is not a key.
    QString currentText() const;
    // The menu while it is open.
    QMenu* openMenu() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();
    void updateAccessibility();
    int currentIndex() const;

    QString label_;
    QVariant current_;
    Options options_;
    ChangeAction onChange_;
    QPointer<QMenu> menu_;
};

// Typed form for controllers: keys of any copyable type with operator==.
template <typename T>
FilterControl* makeFilterControl(const QString& label, const T& current,
                                 const std::vector<std::pair<T, QString>>& options,
                                 std::function<void(const T&)> onChange = {}, QWidget* parent = nullptr)
{
    FilterControl::Options list;
    for (const auto& [key, text] : options)
        list.append({QVariant::fromValue(key), text});
    FilterControl::ChangeAction action;
    if (onChange)
        action = [onChange = std::move(onChange)](const QVariant& key) { onChange(key.value<T>()); };
    return new FilterControl(label, QVariant::fromValue(current), std::move(list), std::move(action), parent);
}

}  // namespace bn
