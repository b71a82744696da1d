#pragma once
// The contacts screen's rows as a Qt list model: DisplayRole is the title,
// the other roles below carry the rest.
#include <QAbstractListModel>
#include <vector>

#include "app/features/contacts/presentation/ContactRows.h"

namespace bn {

class ContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // ContactRow::Kind as int
        SubtitleRole,
        InitialRole,
        IdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<ContactRow> rows);
    const std::vector<ContactRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ContactRow> rows_;
};

}  // namespace bn
