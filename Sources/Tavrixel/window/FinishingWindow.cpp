/*
 * Shows a small fixed-width window, a bold title over a wrapped detail line, while the program
 * closes or waits to open. Both public show calls hand their texts to showTexts, which fills the
 * two labels and, while the window is hidden, sizes, centres and raises it. Calls made while it is
 * visible change the words alone.
 */
#include "window/FinishingWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

FinishingWindow::FinishingWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      title_(new QLabel(this)), detail_(new QLabel(this))
{
    // It never keeps the program alive, nor takes part in its quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Tavrixel"));
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title_->setFont(bold);
    detail_->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    setFixedWidth(420);
}

void FinishingWindow::showTimeLeft(int msLeft)
{
    // Rounded up and never below zero: 1 ms gives 1, 1001 ms gives 2, and a negative rest gives 0.
    const int seconds = int(std::ceil(std::max(msLeft, 0) / 1000.0));
    showTexts(QStringLiteral("Finalizando a gravação…"),
              seconds == 1 ? QStringLiteral("O Tavrixel fecha em no máximo 1 segundo.")
                           : QStringLiteral("O Tavrixel fecha em no máximo %1 segundos.").arg(seconds));
}

void FinishingWindow::showWaitingForPrevious()
{
    showTexts(QStringLiteral("O Tavrixel ainda está fechando…"),
              QStringLiteral("A sessão anterior está finalizando a gravação. O programa abre assim que ela terminar."));
}

QString FinishingWindow::text() const { return title_->text() + '\n' + detail_->text(); }

void FinishingWindow::showTexts(const QString &title, const QString &detail)
{
    title_->setText(title);
    detail_->setText(detail);
    // A visible window keeps its place, so a countdown does not pull it back after the user moved
    // it.
    if (isVisible())
        return;
    // Sized before the move, since the centring subtracts half of rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

} // namespace tvx
