#include "window/SplashWindow.h"

#include "Version.h"
#include "window/AppCredits.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

namespace tvx {

QPointer<SplashWindow> &SplashWindow::current()
{
    static QPointer<SplashWindow> panel;
    return panel;
}

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The panel never keeps the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(880, 360);
    if (const QScreen *screen = QGuiApplication::screens().value(0))
        move(screen->geometry().center() - rect().center());
}

void SplashWindow::show()
{
    if (current())
        return;
    current() = new SplashWindow;
    current()->QWidget::show();
}

bool SplashWindow::isShown() { return current() != nullptr; }

void SplashWindow::close()
{
    SplashWindow *panel = current();
    if (!panel)
        return;
    current() = nullptr;
    // Platforms without window opacity (headless ones) close at once.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        panel->QWidget::close();
        return;
    }
    auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(200);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, panel, &QWidget::close);
    fade->start();
}

void SplashWindow::mousePressEvent(QMouseEvent *) { close(); }

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor(18, 20, 30));
    background.setColorAt(1, QColor(40, 22, 30));
    p.fillRect(rect(), background);
    p.setPen(Qt::white);
    QFont name = font();
    name.setPixelSize(56);
    name.setBold(true);
    p.setFont(name);
    p.drawText(QRect(48, 110, width() - 96, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(tvx::version::displayName));
    QFont small = font();
    small.setPixelSize(16);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRect(48, 185, width() - 96, 24), Qt::AlignLeft, QStringLiteral("Grafismo e transmissão ao vivo"));
    p.setPen(QColor(255, 255, 255, 166));
    p.drawText(QRect(48, 215, width() - 96, 24), Qt::AlignLeft, credits::version().toUpper());
}

} // namespace tvx
