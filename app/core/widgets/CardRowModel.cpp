/*
 * Holds the card rows for a view and reports changes with as few signals as it can. setRows
 * compares the new keys with the old: the same keys in the same order become one dataChanged,
 * anything else a full reset. setTicks changes ticks alone. A user's tick is not stored: setData
 * passes it on as toggleRequested, and it shows once setRows or setTicks brings it back. The
 * lookups by key and by picture hold row numbers, so they are brought up to date before the
 * signals go out.
 */
#include "app/core/widgets/CardRowModel.h"

namespace bn {

CardRowModel::CardRowModel(QObject* parent) : QAbstractListModel(parent) {}

// Order counts: the same keys in another order are a different list and lead to a reset. Two empty
// lists are the same.
bool CardRowModel::sameKeys(const std::vector<CardRow>& rows) const
{
    if (rows.size() != rows_.size())
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key != rows_[i].key)
            return false;
    }
    return true;
}

void CardRowModel::setRows(std::vector<CardRow> rows)
{
    if (sameKeys(rows)) {
        // One signal for the changed span: a tick on every row (a scan
        // starting or ending) must not repaint the list once per row.
        int first = -1;
        int last = -1;
        bool tickOnly = true;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == rows_[i])
                continue;
            // Only the tick changed: the row keeps its height.
            CardRow tickless = rows[i];
            // The copy takes over the old tick and checkable flag, so if it now equals the old
            // row, nothing else has changed. A new title with a new tick still differs and clears
            // tickOnly. This has to happen before the new row is moved from.
            tickless.checked = rows_[i].checked;
            tickless.checkable = rows_[i].checkable;
            tickOnly = tickOnly && tickless == rows_[i];
            rows_[i] = std::move(rows[i]);
            first = first < 0 ? int(i) : first;
            last = int(i);
        }
        if (first >= 0)
            indexPictures();
        // Changes in rows 2 and 5 send one signal for 2 to 5, untouched rows included. An empty
        // role list tells views that anything may have changed, heights too. byKey_ needs no
        // update here, as every key kept its place.
        if (first >= 0)
            Q_EMIT dataChanged(index(first), index(last), tickOnly ? QList<int>{Qt::CheckStateRole} : QList<int>{});
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    byKey_.clear();
    byKey_.reserve(qsizetype(rows_.size()));
    // Going backwards lets the first of several rows with the same key win: for a, b, a the last
    // insert is a at row 0, which indexOf then returns.
    for (std::size_t i = rows_.size(); i-- > 0;)
        byKey_.insert(rows_[i].key, int(i));
    indexPictures();
    endResetModel();
}

// Each pair is (checked, checkable) for the row at the same position. Rows beyond the end of ticks
// keep theirs, and surplus pairs are ignored.
void CardRowModel::setTicks(const std::vector<std::pair<bool, bool>>& ticks)
{
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < rows_.size() && i < ticks.size(); ++i) {
        CardRow& row = rows_[i];
        if (row.checked == ticks[i].first && row.checkable == ticks[i].second)
            continue;
        row.checked = ticks[i].first;
        row.checkable = ticks[i].second;
        first = first < 0 ? int(i) : first;
        last = int(i);
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

void CardRowModel::indexPictures()
{
    byPicture_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].picture.isEmpty())
            byPicture_.insert(rows_[i].picture, int(i));
}

// An unknown key gives -1.
int CardRowModel::indexOf(const QString& key) const { return byKey_.value(key, -1); }

int CardRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant CardRowModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CardRow& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.accessibleName.isEmpty() ? row.title : row.accessibleName;
    case Qt::AccessibleDescriptionRole: {
        // A picture name "Photo", lines "2 MB" and "Holiday" and an error "Failed" read as "Photo.
        // 2 MB. Holiday. Failed".
        QStringList parts = row.lines;
        if (!row.pictureName.isEmpty())
            parts.prepend(row.pictureName);
        if (!row.error.isEmpty())
            parts.append(row.error);
        return parts.join(QStringLiteral(". "));
    }
    case Qt::CheckStateRole:
        return row.checked ? Qt::Checked : Qt::Unchecked;
    case KeyRole:
        return row.key;
    case IconRole:
        return row.icon;
    case LinesRole:
        return row.lines;
    case ErrorRole:
        return row.error;
    case PictureRole:
        return row.picture;
    case ShowCheckRole:
        return row.showCheck;
    default:
        return {};
    }
}

bool CardRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const CardRow& row = rows_[std::size_t(index.row())];
    if (!row.checkable)
        return false;
    // Any value other than Checked, a partial tick included, asks for off. Returning true means
    // the request was sent, not that the row has changed.
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    Q_EMIT toggleRequested(index.row(), on);
    return true;
}

Qt::ItemFlags CardRowModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // A row that cannot be ticked stays enabled, because Qt's views do not make a disabled item
    // current.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (rows_[std::size_t(index.row())].checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QHash<int, QByteArray> CardRowModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(IconRole, "icon");
    names.insert(LinesRole, "lines");
    names.insert(ErrorRole, "error");
    names.insert(PictureRole, "picture");
    names.insert(ShowCheckRole, "showCheck");
    return names;
}

}  // namespace bn
