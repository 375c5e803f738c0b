#pragma once

#include "window/AppPage.h"

#include <QWidget>

class QToolButton;

namespace tvx {

class ViewSettings;

// The title strip of a page: accent bar, symbol, title, the "Operação" (or
// "Saídas") badge and, while the inspector is hidden, the button that shows
// it again.
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    PageHeader(AppPage page, ViewSettings &settings, QWidget *parent = nullptr);

    QToolButton *showInspectorButton() const { return showInspector_; }

private:
    QToolButton *showInspector_ = nullptr;
};

} // namespace tvx
