/*
 * Lays out the SDI panel and the screen panel as two titled cards of equal width, side by side in
 * a frameless scroll area; the panels do their own work with the controller.
 */
#include "devices/views/OutputSettingsPage.h"

#include "devices/views/BlackmagicOutputView.h"
#include "devices/views/ScreenOutputView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

namespace {
QGroupBox *card(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    // The stretch takes up spare height, so the content stays at the top of its card.
    layout->addStretch();
    return box;
}
} // namespace

OutputSettingsPage::OutputSettingsPage(AppController &controller, QWidget *parent) : QWidget(parent)
{
    sdi_ = new BlackmagicOutputView(controller);
    screen_ = new ScreenOutputView(controller);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->addWidget(card(QStringLiteral("Saída SDI (Blackmagic)"), sdi_), 1, Qt::AlignTop);
    row->addWidget(card(QStringLiteral("Saída em tela (HDMI)"), screen_), 1, Qt::AlignTop);
    auto *scroll = new QScrollArea;
    scroll->setWidget(inner);
    // Lets the row follow the scroll area's size instead of staying at its size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace tvx
