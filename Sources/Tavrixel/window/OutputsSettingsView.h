#pragma once

#include <QWidget>

namespace tvx {

class AppController;
class BlackmagicOutputView;
class ScreenOutputView;

// The "Saídas e ajustes" page: the SDI output and the screen output side by
// side, each in its card.
class OutputsSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit OutputsSettingsView(AppController &controller, QWidget *parent = nullptr);

    BlackmagicOutputView *sdi() const { return sdi_; }
    ScreenOutputView *screen() const { return screen_; }

private:
    BlackmagicOutputView *sdi_ = nullptr;
    ScreenOutputView *screen_ = nullptr;
};

} // namespace tvx
