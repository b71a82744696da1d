/*
 * Wraps a body in a scroll area that takes ownership of it and resizes it along with the area.
 */
#include "app/core/widgets/BodyScroll.h"

#include <QScrollArea>

namespace bn {

QScrollArea* makeBodyScroll(QWidget* body, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    return scroll;
}

}  // namespace bn
