#pragma once

#include "window/AppPage.h"

#include <QToolButton>

namespace tvx {

class LowerThirdsController;

// The "Editar" menu at the top right of a page's preview monitor: one entry
// per graphic of that page whose look can be edited in the preview.
class EditMenu final : public QToolButton {
    Q_OBJECT
public:
    EditMenu(LowerThirdsController &c, AppPage page, QWidget *parent = nullptr);
};

} // namespace tvx
