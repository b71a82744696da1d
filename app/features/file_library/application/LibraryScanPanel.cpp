/*
 * Maps the library state onto the shared scan panel's model, field by field, without changing the
 * state.
 */
#include "app/features/file_library/application/LibraryScanPanel.h"

namespace bn {

BuildCacheScanPanelModel libraryScanPanelModel(const DesktopLibraryState& state)
{
    BuildCacheScanPanelModel model;
    model.title = state.stage;
    model.activity = state.activity;
    model.processed = state.processed;
    model.total = state.total;
    model.unitLabel = QStringLiteral("files");
    model.stoppable = state.cancellable();
    // Told from the stage's wording, with two of the prefixes that cancellable() accepts; a
    // reworded removal stage would read "Stop scan".
    const bool removing =
        state.stage.startsWith(QLatin1String("Deleting")) || state.stage.startsWith(QLatin1String("Moving"));
    model.stopLabel = removing ? QStringLiteral("Stop cleanup") : QStringLiteral("Stop scan");
    return model;
}

}  // namespace bn
