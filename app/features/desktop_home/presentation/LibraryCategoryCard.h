#pragma once
// One library category on the overview: its icon with the count on the
// right, then the label and a line. Pressing it (click, Enter, Space) emits
// clicked() while it is enabled.
#include "app/core/widgets/ClickableCard.h"
#include "app/features/file_library/application/LibraryOverviewCards.h"

class QLabel;

namespace bn {

class LibraryCategoryCard : public ClickableCard {
    Q_OBJECT
public:
    explicit LibraryCategoryCard(const LibraryCardText& text, QWidget* parent = nullptr);

    void setText(const LibraryCardText& text);
    const LibraryCardText& text() const { return text_; }
    QLabel* countLabel() const { return count_; }
    QLabel* detailLabel() const { return detail_; }

private:
    LibraryCardText text_;
    QLabel* count_;
    QLabel* label_;
    QLabel* line_;
    QLabel* detail_;
};

}  // namespace bn
