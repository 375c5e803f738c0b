#pragma once

#include <QFont>

class QWidget;

// Text styles shared by the editing views (caption, callout, title 3...).
namespace tvx::view {

QFont captionFont();  // small labels and values
QFont caption2Font(); // the smallest labels (style names, badges)
QFont calloutFont();  // the second line of a rundown row
QFont title3Font();   // the title field of the item editor

// Muted foreground for secondary texts.
void setSecondary(QWidget *w);

} // namespace tvx::view
