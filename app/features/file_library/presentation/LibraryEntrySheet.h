#pragma once
// The information sheet of one library entry: where it is, its size, its
// dates and what the host said about it.
#include <QString>

#include "app/features/file_library/domain/DesktopFileEntry.h"

class QWidget;

namespace bn {

class InformationSheet;

// The sheet's text, one fact a line.
QString libraryEntryDetails(const DesktopFileEntry& entry);
// Opens the sheet over `context`'s window.
InformationSheet* showLibraryEntrySheet(QWidget* context, const DesktopFileEntry& entry);

}  // namespace bn
