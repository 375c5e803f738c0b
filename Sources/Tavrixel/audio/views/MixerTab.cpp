/*
 * Lays out the master meters above a note and a button. The meters follow the monitor on their
 * own; the button's click is passed on as audioPageWanted(), so changing the page is left to
 * whoever connects to it.
 */
#include "audio/views/MixerTab.h"

#include "audio/views/MasterMeterRow.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

MixerTab::MixerTab(const StreamMonitor &monitor, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    meters_ = new MasterMeterRow(monitor);
    col->addWidget(meters_);
    auto *row = new QHBoxLayout;
    note_ = new QLabel(QStringLiteral("O mixer completo (canais, PFL, atraso e limitador) fica na aba Áudio."));
    note_->setFont(view::captionFont());
    view::setSecondary(note_);
    note_->setWordWrap(true);
    // The stretch gives the note the spare width to wrap in, while the button keeps its own size.
    row->addWidget(note_, 1);
    openAudio_ = new QPushButton(QStringLiteral("Abrir aba Áudio"));
    connect(openAudio_, &QPushButton::clicked, this, &MixerTab::audioPageWanted);
    row->addWidget(openAudio_, 0, Qt::AlignVCenter);
    col->addLayout(row);
}

} // namespace tvx
