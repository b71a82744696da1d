/*
 * Gives a frame the card style and one column layout. Children stack in the order they are added
 * and become owned by the card.
 */
#include "app/core/widgets/Card.h"

#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"

namespace bn {

Card::Card(int margin, int spacing, QWidget* parent) : QFrame(parent)
{
    setStyleKind(this, StyleKind::Card);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(spacing);
}

void Card::addWidget(QWidget* child) const { column_->addWidget(child); }

}  // namespace bn
