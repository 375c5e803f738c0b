#pragma once

#include <QWidget>

namespace tvx {

class AppController;

// The column at the window's left, visible on every page: the programme
// heading with the button that clears every graphic, and the operator
// preview of what is on air.
class LeftRail final : public QWidget {
    Q_OBJECT
public:
    explicit LeftRail(AppController &controller, QWidget *parent = nullptr);
};

} // namespace tvx
