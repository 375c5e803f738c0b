#include "window/OutputsSettingsView.h"

#include "devices/views/BlackmagicOutputView.h"
#include "devices/views/ScreenOutputView.h"
#include "widgets/OpCard.h"
#include "window/PageScroll.h"

#include <QScrollArea>

#include <QHBoxLayout>

namespace tvx {

OutputsSettingsView::OutputsSettingsView(AppController &controller, QWidget *parent) : QWidget(parent)
{
    sdi_ = new BlackmagicOutputView(controller);
    screen_ = new ScreenOutputView(controller);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new OpCard(QStringLiteral("Blackmagic · SDI Fill + Key"), pageScroll(sdi_, 12)), 1);
    row->addWidget(new OpCard(QStringLiteral("Tela / HDMI · ATEM"), pageScroll(screen_, 12)), 1);
}

} // namespace tvx
