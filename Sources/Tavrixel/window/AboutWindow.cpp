/*
 * Lays out the About window in code and hands out one shared instance of it. shared() constructs
 * the window on first use, the constructor fills and centres it, and present() only shows it and
 * brings it forward. The application's icon, the version text and the muted colour are read once,
 * in the constructor, so an application icon has to be set before the first call to shared() to
 * appear here.
 */
#include "window/AboutWindow.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"

#include "Version.h"
#include "window/AppCredits.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tvx {

AboutWindow &AboutWindow::shared()
{
    // Never released: a closed About window comes back where it was left.
    static AboutWindow *window = new AboutWindow;
    return *window;
}

AboutWindow::AboutWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Sobre o Tavrixel"));
    // Leaves this window out of Qt's check for the last open window: an About box still open
    // doesn't keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Icon beside name, tagline and version, over a divider: as tall as
    // what it shows, in the middle of the window.
    setFixedSize(540, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // This stretch and the equal one after the divider share the spare height, which keeps the
    // block in the middle.
    layout->addStretch(1);
    auto *header = new QHBoxLayout;
    header->setSpacing(18);
    auto *icon = new QLabel;
    // With no application icon set, a drawn symbol takes its place, so the 96 by 96 space isn't
    // left empty.
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? symbol(QStringLiteral("play.rectangle"), QColor(10, 100, 216)).pixmap(96, 96)
                        : QApplication::windowIcon().pixmap(96, 96));
    icon->setFixedSize(96, 96);
    header->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addStretch(1);
    auto *name = new QLabel(QString::fromUtf8(tvx::version::displayName));
    QFont big = name->font();
    big.setPixelSize(28);
    big.setWeight(QFont::Black);
    name->setFont(big);
    texts->addWidget(name);
    auto *tagline = new QLabel(QStringLiteral("Grafismo e transmissão ao vivo"));
    QPalette muted = tagline->palette();
    muted.setColor(QPalette::WindowText, secondaryLabel(this, 1.0));
    tagline->setPalette(muted);
    texts->addWidget(tagline);
    auto *version = new QLabel(credits::version());
    version->setObjectName(QStringLiteral("version"));
    texts->addWidget(version);
    texts->addStretch(1);
    header->addLayout(texts, 1);
    layout->addLayout(header);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,90);"));
    layout->addWidget(line);
    layout->addStretch(1);

    // There may be no primary screen, and then the window system places the window. The sum needs
    // the fixed size set above: an available area of 1920 by 1040 at the origin has its centre at
    // (959, 519), the window's own is (269, 209), so the window goes to (690, 310).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutWindow::present()
{
    // show() changes nothing for a window already visible, perhaps behind others; the two calls
    // after it bring that one to the front and ask for the keyboard.
    show();
    raise();
    activateWindow();
}

} // namespace tvx
