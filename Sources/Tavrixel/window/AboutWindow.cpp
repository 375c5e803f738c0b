#include "window/AboutWindow.h"
#include "widgets/Symbols.h"

#include "Version.h"
#include "window/AppCredits.h"

#include <QApplication>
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
    setFixedSize(540, 420);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(symbol(QStringLiteral("play.rectangle"), QColor(10, 100, 216)).pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *name = new QLabel(QString::fromUtf8(tvx::version::displayName));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto *tagline = new QLabel(QStringLiteral("Grafismo e transmissão ao vivo"));
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    auto *version = new QLabel(credits::version());
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    layout->addStretch();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutWindow::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace tvx
