#pragma once

class QScrollArea;
class QWidget;

namespace tvx {

// `content` in a vertical scroll view with visible indicators, padded
// `padding` points on every side; a content wider than the view scrolls
// sideways rather than being cut off.
QScrollArea *pageScroll(QWidget *content, int padding);

} // namespace tvx
