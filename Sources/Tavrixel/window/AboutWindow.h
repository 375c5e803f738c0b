#pragma once

#include <QWidget>

namespace tvx {

// "Sobre o Tavrixel": made once, brought to the front on every use.
class AboutWindow final : public QWidget {
    Q_OBJECT
public:
    static AboutWindow &shared();
    void present();

private:
    AboutWindow();
};

} // namespace tvx
