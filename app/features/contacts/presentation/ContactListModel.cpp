/*
 * Serves the rows built by contactRows() to the list view, replacing them as a whole on each
 * update; ContactRowDelegate reads them back through the roles.
 */
#include "app/features/contacts/presentation/ContactListModel.h"

namespace bn {

void ContactListModel::setRows(std::vector<ContactRow> rows)
{
    // The swap must stay between the two reset calls, which make the view drop its old indexes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    // Covers an index left over from a longer list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ContactRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case KindRole:
        return static_cast<int>(row.kind);
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
        return row.subtitle;
    case InitialRole:
        return row.initial;
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const bool header = rows_[static_cast<std::size_t>(index.row())].kind == ContactRow::Kind::Header;
    return header ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

}  // namespace bn
