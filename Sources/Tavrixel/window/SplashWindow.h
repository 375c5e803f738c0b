#pragma once

#include <QPointer>
#include <QWidget>

namespace tvx {

// The borderless start-up panel shown while the program starts. A click
// closes it at once.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    static void show();
    // Fades the panel out over 0.2 s; nothing when none is shown.
    static void close();
    static bool isShown();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SplashWindow();
    static QPointer<SplashWindow> &current();
};

} // namespace tvx
