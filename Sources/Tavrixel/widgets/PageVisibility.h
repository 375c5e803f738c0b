#pragma once

class QWidget;

namespace tvx {

// Whether `w` sits in a page the window shows. A page kept alive but hidden
// is marked by its container; everything inside it reads false, everything
// elsewhere reads true. Views that run previews or timers also get hide and
// show events when their page is switched, and start or stop there.
bool pageVisible(const QWidget *w);
// Marks the root of a page as shown or hidden (the page containers do this).
void setPageVisible(QWidget *pageRoot, bool visible);

} // namespace tvx
