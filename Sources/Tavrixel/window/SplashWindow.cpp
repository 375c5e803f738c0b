/*
 * Draws the start-up panel and runs its life from show() to the fade in close(). The static
 * methods reach the one tracked window through panel(). The constructor hands the illustration to
 * a pool thread, and the first paint collects it, waiting if it is not ready. Timers started by
 * the first show event advance step_, and each advance repaints the step text and the progress
 * bar.
 */
#include "window/SplashWindow.h"

#include "Version.h"
#include "window/AppCredits.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

namespace tvx {

// The pointer object is allocated once and not destroyed, so it stays usable while the program's
// other statics are torn down. QPointer turns null by itself when the window is deleted.
QPointer<SplashWindow> &SplashWindow::panel()
{
    static QPointer<SplashWindow> &shown = *new QPointer<SplashWindow>;
    return shown;
}

SplashWindow *SplashWindow::current() { return panel(); }

// Steps count from 0; 3 and any value outside 0 to 2 give the last text.
QString SplashWindow::stepText(int step)
{
    switch (step) {
    case 0: return QStringLiteral("Carregando grafismos");
    case 1: return QStringLiteral("Preparando áudio e vídeo");
    case 2: return QStringLiteral("Procurando entradas e saídas");
    default: return QStringLiteral("Abrindo projeto");
    }
}

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The panel never keeps the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(880, 360);
    // Null when there is no screen; the panel then keeps its default position and the scene is
    // drawn at ratio 1.
    const QScreen *screen = QGuiApplication::screens().value(0);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // The illustration is the slowest part of the first paint and never
    // changes: it is drawn beside the making of the window.
    auto drawn = std::make_shared<std::promise<QImage>>();
    // The job shares ownership of the promise, so it can still finish after the window is deleted.
    sceneDrawn_ = drawn->get_future();
    // Size and ratio are copied into the job, so the pool thread never reads the widget.
    QThreadPool::globalInstance()->start([drawn, size = size(), ratio = screen ? screen->devicePixelRatio() : 1.0] {
        drawn->set_value(drawScene(size, ratio));
    });
}

void SplashWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (stepsStarted_)
        return;
    // Being shown again must not start a second set of timers.
    stepsStarted_ = true;
    // A fixed sequence from the moment it shows: it says nothing about the
    // real progress.
    for (int i = 1; i < stepCount; ++i)
        QTimer::singleShot(stepIntervalMs * i, Qt::PreciseTimer, this, [this, i] {
            // Steps 1 to 3 come 280, 560 and 840 ms after the show event. With `this` as the
            // timers' context, those still pending are dropped when the panel is deleted.
            step_ = i;
            update();
        });
}

void SplashWindow::show()
{
    if (panel())
        return;
    panel() = new SplashWindow;
    // The static show() hides QWidget's, so the base is named; an unqualified call would come back
    // here and return at the check above.
    panel()->QWidget::show();
    // On screen before the rest of start-up keeps the thread busy. Shown
    // before the event loop runs, a splash screen has its events run by Qt
    // and is mostly painted already: a second paint would only delay start-up.
    if (!panel()->painted_)
        panel()->repaint();
}

bool SplashWindow::isShown() { return panel() != nullptr; }

void SplashWindow::close()
{
    SplashWindow *shown = panel();
    if (!shown)
        return;
    // Cleared before the fade: isShown() is false at once, a second close() does nothing, and a
    // show() during the fade makes a new panel.
    panel() = nullptr;
    // Platforms without window opacity (headless ones) close at once.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        shown->QWidget::close();
        return;
    }
    // Owned by the window, so it goes when the window does. With no start value, the fade begins
    // at the present opacity.
    auto *fade = new QPropertyAnimation(shown, "windowOpacity", shown);
    fade->setDuration(200);
    fade->setEndValue(0.0);
    // QWidget's close, not the static one, which would find panel() empty and leave an invisible
    // window behind.
    connect(fade, &QPropertyAnimation::finished, shown, &QWidget::close);
    fade->start();
}

void SplashWindow::mousePressEvent(QMouseEvent *) { close(); }

namespace {
QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
QColor white(double a) { return rgb(1, 1, 1, a); }
QFont systemFont(double pixels, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(int(pixels));
    f.setWeight(weight);
    return f;
}
} // namespace

void SplashWindow::paintEvent(QPaintEvent *)
{
    // Tells show() that the first paint has happened and no repaint is needed.
    painted_ = true;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(shape);
    QLinearGradient background(width(), 0, 0, height());
    background.setColorAt(0, rgb(0.10, 0.14, 0.25));
    background.setColorAt(1, rgb(0.03, 0.04, 0.07));
    p.fillRect(rect(), background);
    QRadialGradient glow(QPointF(width() * 0.93, height() * 0.2), 240);
    glow.setColorAt(0, rgb(1, 0.23, 0.19, 0.22));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), glow);
    // get() waits for the pool thread and empties the future, so later paints skip this and reuse
    // scene_.
    if (sceneDrawn_.valid())
        scene_ = sceneDrawn_.get();
    // On a screen with another pixel ratio the stored image would be rescaled, so the scene is
    // drawn directly instead.
    if (scene_.devicePixelRatio() == devicePixelRatioF())
        p.drawImage(QPointF(0, 0), scene_);
    else
        paintScene(p);

    // The text column: name and version above the middle, the step below.
    const int left = 44;
    // The application's icon, above the name.
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        icon.paint(&p, QRect(left, 40, 48, 48));
    p.setPen(Qt::white);
    p.setFont(systemFont(52, QFont::Black));
    p.drawText(QRect(left, 96, 420, 64), Qt::AlignLeft | Qt::AlignBottom, QString::fromUtf8(tvx::version::displayName));
    QFont versionFont = systemFont(13, QFont::DemiBold);
    versionFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    p.setFont(versionFont);
    p.setPen(white(0.65));
    p.drawText(QRect(left, 164, 400, 20), Qt::AlignLeft | Qt::AlignTop, credits::version().toUpper());
    p.setFont(systemFont(12, QFont::Medium));
    p.setPen(white(0.9));
    p.drawText(QRect(left, 297, 400, 18), Qt::AlignLeft | Qt::AlignBottom, stepText(step_));
    const QRectF track(left, 323, 280, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.14));
    p.drawRoundedRect(track, 1.5, 1.5);
    p.setBrush(rgb(0.42, 0.62, 0.98));
    // Step 0 fills 70 of the 280 units and step 3 all of them. The 0.25 is one part in stepCount
    // and has to change with it.
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * (step_ + 1) * 0.25, 3), 1.5, 1.5);

    // The outline is drawn unclipped, and the half-unit inset keeps its full width inside the
    // window.
    p.setClipping(false);
    p.setPen(QPen(white(0.10), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// Runs on a pool thread, so it paints on a QImage, which Qt allows outside the GUI thread, and
// uses no member data.
QImage SplashWindow::drawScene(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens: at ratio 2 the image has 1760 by 720 pixels, yet is still
    // drawn in 880 by 360 coordinates.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), 14, 14);
    p.setClipPath(shape);
    paintScene(p);
    return image;
}

// A broadcast monitor seen at a slight angle: lit stage, a mock lower third
// and the "NO AR" sign.
void SplashWindow::paintScene(QPainter &p)
{
    const QRectF body(0, 0, 418, 248);
    p.save();
    // Turned 14 degrees about its vertical axis, through its centre.
    QTransform turn;
    // The last call acts on a point first: the body's centre (209, 124) moves to the origin, is
    // turned there, then lands at (645, 194).
    turn.translate(410 + 26 + body.width() / 2, 44 + 26 + body.height() / 2);
    turn.rotate(-14, Qt::YAxis);
    turn.translate(-body.width() / 2, -body.height() / 2);
    p.setTransform(turn, true);
    QPainterPath screen;
    screen.addRoundedRect(body, 10, 10);
    // Six faint copies, 14 down to 9 units lower, add up where they overlap and give the shadow a
    // soft edge.
    for (int i = 6; i > 0; --i)
        p.fillPath(screen.translated(0, 8 + i), QColor(0, 0, 0, 12));
    QLinearGradient fill(0, 0, 0, body.height());
    fill.setColorAt(0, rgb(0.24, 0.31, 0.47));
    fill.setColorAt(1, rgb(0.06, 0.08, 0.14));
    p.fillPath(screen, fill);
    // Replaces the caller's clip until the final restore(), and cuts the beams at the monitor's
    // edge.
    p.setClipPath(screen);
    // Each beam is 9 wide at the top and 82 at the foot. The foot shifts 42 further right per
    // beam, so the first leans left and the last leans right.
    for (int i = 0; i < 4; ++i) {
        const double x = body.width() * (0.14 + 0.24 * i);
        QPainterPath beam;
        beam.moveTo(x, -4);
        beam.lineTo(x - 74 + 42 * i, body.height());
        beam.lineTo(x + 8 + 42 * i, body.height());
        beam.lineTo(x + 9, -4);
        beam.closeSubpath();
        QLinearGradient light(0, 0, 0, body.height());
        light.setColorAt(0, white(0.30));
        light.setColorAt(1, Qt::transparent);
        p.fillPath(beam, light);
    }
    const QRectF card(22, body.height() - 22 - 58, 310, 58);
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, 8, 8);
    p.fillPath(cardShape.translated(0, 2), QColor(0, 0, 0, 60));
    p.fillPath(cardShape, white(0.94));
    p.save();
    // Intersecting keeps the monitor's clip as well, and the stripe follows the card's rounded
    // corners.
    p.setClipPath(cardShape, Qt::IntersectClip);
    p.fillRect(QRectF(card.left(), card.top(), 7, card.height()), rgb(0.36, 0.55, 0.95));
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0.11, 0.14, 0.27));
    p.drawRoundedRect(QRectF(card.left() + 23, card.top() + 16, 190, 11), 5.5, 5.5);
    p.setBrush(rgb(0.50, 0.55, 0.67));
    p.drawRoundedRect(QRectF(card.left() + 23, card.top() + 34, 120, 7), 3.5, 3.5);
    const QRectF tally(body.width() - 16 - 60, 16, 60, 14);
    p.setBrush(rgb(1, 0.2, 0.24, 0.35));
    // The halo shares its centre with the dot drawn next, 5 right of and 7 below the sign's
    // corner.
    p.drawEllipse(QRectF(tally.left() - 3, tally.top() - 1, 16, 16));
    p.setBrush(rgb(1.0, 0.2, 0.24));
    p.drawEllipse(QRectF(tally.left(), tally.top() + 2, 10, 10));
    p.setPen(Qt::white);
    p.setFont(systemFont(11, QFont::Bold));
    p.drawText(QRectF(tally.left() + 16, tally.top(), 50, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NO AR"));
    p.setClipping(false);
    p.setPen(QPen(white(0.16), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.restore();
}

} // namespace tvx
