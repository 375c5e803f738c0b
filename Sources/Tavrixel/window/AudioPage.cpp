#include "window/AudioPage.h"

#include "audio/views/AudioMixerView.h"
#include "audio/views/AudioSettingsSections.h"
#include "widgets/SectionTitle.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

AudioPage::AudioPage(AppController &controller, QWidget *parent) : QWidget(parent)
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    mixer_ = new AudioMixerView(controller);
    columns->addWidget(mixer_, 1);

    auto *sections = new QWidget;
    auto *col = new QVBoxLayout(sections);
    col->addWidget(new SectionTitle(QStringLiteral("Entradas")));
    col->addWidget(new AudioInputsSettings(controller));
    col->addWidget(new SectionTitle(QStringLiteral("Fones / retorno (PFL)")));
    col->addWidget(new MonitorSettings(controller));
    col->addWidget(new SectionTitle(QStringLiteral("Limitador do master")));
    col->addWidget(new LimiterSettings(controller));
    col->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(sections);
    scroll->setFixedWidth(360);
    columns->addWidget(scroll);
}

} // namespace tvx
