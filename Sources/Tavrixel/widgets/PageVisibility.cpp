/*
 * Keeps a page's shown state as a dynamic property on its root, and answers for a widget by
 * walking up its parents until one is marked hidden.
 */
#include "widgets/PageVisibility.h"

#include <QVariant>
#include <QWidget>

namespace tvx {

namespace {
constexpr const char *kProperty = "tvx.pageVisible";
} // namespace

bool pageVisible(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant marked = w->property(kProperty);
        if (marked.isValid() && !marked.toBool())
            return false;
    }
    return true;
}

void setPageVisible(QWidget *pageRoot, bool visible) { pageRoot->setProperty(kProperty, visible); }

} // namespace tvx
