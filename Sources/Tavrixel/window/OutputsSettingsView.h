#pragma once

#include <QWidget>

class QBoxLayout;

namespace tvx {

class OutputsController;
class BlackmagicOutputView;
class ScreenOutputView;

// The "Saídas e ajustes" page: the SDI output and the screen output side by
// side, each in its card; one above the other when the page is too narrow
// for both, so neither is cut.
class OutputsSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit OutputsSettingsView(OutputsController &controller, QWidget *parent = nullptr);

    BlackmagicOutputView *sdi() const { return sdi_; }
    ScreenOutputView *screen() const { return screen_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *row_ = nullptr;
    BlackmagicOutputView *sdi_ = nullptr;
    ScreenOutputView *screen_ = nullptr;
};

} // namespace tvx
