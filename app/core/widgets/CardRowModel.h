#pragma once
// A list model of selectable card rows: each row has a key, a title, a few
// secondary lines, an optional outcome sentence, a tick that may or may not
// be changed now and, for a view with pictures, the key of its picture.
// Screens turn their state into rows and hand the whole list over; the model
// keeps the rows it already shows when the keys match, so a tick or an
// outcome repaints one row instead of laying out the list.
//
//   CardRowModel model;
//   model.setRows(rows);                       // linear in the row count
//   connect(&model, &CardRowModel::toggleRequested, this, [](int row, bool on) { ... });
//
// A tick asked for through setData (a click, Space or Enter in the view) is
// not applied by the model: it emits toggleRequested, and the owner's next
// setRows shows the answer (a refused tick stays off).
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace bn {

struct CardRow {
    QString key;        // tells rows apart across setRows calls
    QString icon;       // app icon name; empty: none
    QString title;      // also the row's accessible name unless accessibleName is set
    QStringList lines;  // secondary lines under the title
    QString error;      // the last outcome for this row; empty: none
    bool checked = false;
    bool checkable = false;  // the tick may be changed now
    QString picture;         // the key of the row's picture (see CardPictures); empty: the icon alone
    bool showCheck = true;   // false: no tick is drawn (a clickable heading)
    QString accessibleName;  // what the row (its tick) is announced as; empty: the title
    QString pictureName;     // what the picture is announced as (first in the description); empty: nothing

    bool operator==(const CardRow&) const = default;
};

class CardRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        IconRole,
        LinesRole,
        ErrorRole,
        PictureRole,
        ShowCheckRole,
    };

    explicit CardRowModel(QObject* parent = nullptr);

    // Replaces the rows. The same keys in the same order update the changed
    // rows in place (one dataChanged from the first to the last changed row,
    // with only the check-state role when nothing else changed); anything
    // else resets the model.
    void setRows(std::vector<CardRow> rows);
    // Changes only the ticks of the rows shown: for each row, its tick and
    // whether it may be changed now (rows().size() pairs). One dataChanged
    // over the changed span, with the check-state role; nothing when none
    // changed. Linear in the rows, without touching their texts.
    void setTicks(const std::vector<std::pair<bool, bool>>& ticks);
    const std::vector<CardRow>& rows() const { return rows_; }
    const CardRow& row(int index) const { return rows_[std::size_t(index)]; }
    // The (first) row with this key, else -1.
    int indexOf(const QString& key) const;
    // The rows showing this picture key.
    QList<int> rowsWithPicture(const QString& picture) const { return byPicture_.values(picture); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // A tick was asked for on a checkable row (its index in the last setRows).
    void toggleRequested(int row, bool checked);

private:
    bool sameKeys(const std::vector<CardRow>& rows) const;

    std::vector<CardRow> rows_;
    void indexPictures();

    QHash<QString, int> byKey_;
    QMultiHash<QString, int> byPicture_;
};

}  // namespace bn
