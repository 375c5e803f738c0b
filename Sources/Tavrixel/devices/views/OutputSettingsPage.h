#pragma once

#include <QWidget>

namespace tvx {

class AppController;
class BlackmagicOutputView;
class ScreenOutputView;

// The outputs on the settings page: the SDI card and the screen card.
class OutputSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit OutputSettingsPage(AppController &controller, QWidget *parent = nullptr);

    BlackmagicOutputView *sdi() const { return sdi_; }
    ScreenOutputView *screen() const { return screen_; }

private:
    BlackmagicOutputView *sdi_;
    ScreenOutputView *screen_;
};

} // namespace tvx
