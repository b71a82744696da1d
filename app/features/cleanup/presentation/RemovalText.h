#pragma once
// The sentences of the removal confirmation: the dialog's title and text
// for a selection, and the report after the deletion.
#include <QString>
#include <optional>

#include "app/features/photo_scan/application/ScanController.h"

namespace bn {

QString removalTitle(qsizetype count);
// `selected`: the result's selected items; `duplicates`: the result's duplicate groups.
QString removalText(const MediaItems& selected, const MediaGroups& duplicates, const std::optional<QString>& detail);
// The snackbar after a deletion call; none when it was refused.
std::optional<QString> removalReport(const DeletionReply& reply);

}  // namespace bn
