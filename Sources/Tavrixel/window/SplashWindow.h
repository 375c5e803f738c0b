#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <future>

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
    // The panel now on screen, if any.
    static SplashWindow *current();

    // The start-up steps, shown one after another 280 ms apart.
    static QString stepText(int step);
    static constexpr int stepCount = 4;
    static constexpr int stepIntervalMs = 280;
    int step() const { return step_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    SplashWindow();
    static QPointer<SplashWindow> &panel();
    static void paintScene(QPainter &p);
    static QImage drawScene(QSize size, qreal ratio);

    // The illustration, drawn on the pool while the window is made.
    std::future<QImage> sceneDrawn_;
    QImage scene_;

    int step_ = 0;
    bool stepsStarted_ = false;
    bool painted_ = false;
};

} // namespace tvx
