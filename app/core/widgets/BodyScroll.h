#pragma once
// The vertical scroll area around a phone page's body: no frame, the body
// as wide as the area, no horizontal scrolling.
class QScrollArea;
class QWidget;

namespace bn {

QScrollArea* makeBodyScroll(QWidget* body, QWidget* parent);

}  // namespace bn
