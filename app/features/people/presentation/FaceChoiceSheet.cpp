/*
 * Shows the found faces as tiles in a sheet and answers with the one clicked, or with none when
 * the sheet is closed. Both endings complete the same promise, which the callbacks hold after this
 * function has returned.
 */
#include "app/features/people/presentation/FaceChoiceSheet.h"

#include <QGridLayout>
#include <QPointer>

#include "app/core/widgets/InformationSheet.h"
#include "app/features/people/presentation/PhotoThumb.h"

namespace bn {

Future<std::optional<DetectedFace>> chooseFace(QWidget* context, const std::vector<DetectedFace>& faces)
{
    Promise<std::optional<DetectedFace>> done;
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("face-choices"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<PhotoThumb*> tiles;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto* tile = new PhotoThumb(faces[i].thumbnail, 88, grid);
        tile->setAccessibleName(QStringLiteral("Face %1").arg(i + 1));
        // Three to a row: index 4 lands in row 1, column 1.
        layout->addWidget(tile, int(i / 3), int(i % 3));
        tiles.push_back(tile);
    }
    auto* sheet = showInformationSheet(context, QStringLiteral("Choose a face"), grid,
                                       [done] { done.complete(std::optional<DetectedFace>()); });
    QPointer<InformationSheet> open(sheet);
    // Each tile keeps its own copy of the face, since the caller's vector may be gone by the time
    // of the click.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        QObject::connect(tiles[i], &QToolButton::clicked, tiles[i], [open, done, face = faces[i]] {
            // The answer goes in before the close, because closing leads to the callback that
            // answers with none.
            done.complete(std::optional<DetectedFace>(face));
            if (open)
                open->close();
        });
    return done.future();
}

}  // namespace bn
