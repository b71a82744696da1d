#pragma once
// The listed mail as a Qt list model: one row per message, in list order,
// with its subject, the subtitle (sender, then size and date) and a check
// state for the selection. Ticking asks the screen through `onToggle`; the
// model changes only when the screen sets it again.
#include <QAbstractListModel>
#include <QSet>
#include <functional>
#include <vector>

#include "app/features/mail/domain/MailMessage.h"

namespace bn {

class MailListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole };

    explicit MailListModel(QObject* parent = nullptr);

    // Rows are rebuilt only when the ids or the messages changed.
    void setContent(const std::vector<MailMessage>& messages, const QSet<QString>& selected, bool busy);
    void setToggleAction(std::function<void(const QString& id, bool on)> onToggle) { onToggle_ = std::move(onToggle); }

    // "<sender>\n<size> · <d/M/yyyy>".
    static QString subtitle(const MailMessage& message);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<MailMessage> messages_;
    QSet<QString> selected_;
    bool busy_ = false;
    std::function<void(const QString&, bool)> onToggle_;
};

}  // namespace bn
