/*
 * Serves a copy of the listed messages, the ticked ids and a busy flag to the list view. The three
 * arrive together through setContent(), which picks between a full reset and a lighter refresh. A
 * tick travels the other way: setData() passes it to the toggle action and leaves the stored ids
 * as they are.
 */
#include "app/features/mail/presentation/MailListModel.h"

#include "app/core/utils/ByteFormat.h"

namespace bn {

MailListModel::MailListModel(QObject* parent) : QAbstractListModel(parent) {}

QString MailListModel::subtitle(const MailMessage& message)
{
    return message.from + QLatin1Char('\n') + formatBytes(message.sizeEstimate) + QStringLiteral(" · ")
           + message.date().toString(QStringLiteral("d/M/yyyy"));
}

void MailListModel::setContent(const std::vector<MailMessage>& messages, const QSet<QString>& selected, bool busy)
{
    // A reset makes the view drop its current item, so it is kept for changed messages. A tick or
    // a busy change takes the path below, where dataChanged also repaints rows whose enabled flag
    // has changed.
    if (messages != messages_) {
        beginResetModel();
        messages_ = messages;
        selected_ = selected;
        busy_ = busy;
        endResetModel();
        return;
    }
    if (selected == selected_ && busy == busy_)
        return;
    selected_ = selected;
    busy_ = busy;
    if (!messages_.empty())
        Q_EMIT dataChanged(index(0), index(int(messages_.size()) - 1), {Qt::CheckStateRole});
}

int MailListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(messages_.size()); }

QVariant MailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MailMessage& message = messages_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return message.subject;
    case Qt::AccessibleTextRole:
        return message.subject + QStringLiteral(", ") + message.from;
    case SubtitleRole:
        return subtitle(message);
    case IdRole:
        return message.id;
    case Qt::CheckStateRole:
        return selected_.contains(message.id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool MailListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || busy_ || !onToggle_)
        return false;
    // True means the request was passed on, not that the box changed; the receiver may turn the
    // tick down.
    onToggle_(messages_[std::size_t(index.row())].id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags MailListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the enabled flag the delegate ignores clicks and keys on the row.
    return busy_ ? Qt::ItemIsUserCheckable : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

}  // namespace bn
