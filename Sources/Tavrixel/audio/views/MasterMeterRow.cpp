/*
 * Shows the master level as a caption beside two thin bars. Both signals of the stream monitor run
 * the same step, which reads the current master level and hands its two sides to the bars; nothing
 * is stored in the row itself.
 */
#include "audio/views/MasterMeterRow.h"

#include "audio/views/MeterBar.h"
#include "streaming/monitor/StreamMonitor.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

MasterMeterRow::MasterMeterRow(const StreamMonitor &monitor, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Master"));
    title->setFont(view::captionFont());
    title->setMinimumWidth(46);
    row->addWidget(title, 0, Qt::AlignVCenter);
    auto *bars = new QVBoxLayout;
    bars->setSpacing(2);
    left_ = new MeterBar(false);
    right_ = new MeterBar(false);
    for (MeterBar *bar : {left_, right_}) {
        bar->setFixedHeight(6);
        bars->addWidget(bar);
    }
    row->addLayout(bars, 1);
    // The monitor is held by reference, so it must outlive the row's use of it; `this` as context
    // ends both connections with the row.
    const auto follow = [this, &monitor] { setLevel(monitor.master()); };
    connect(&monitor, &StreamMonitor::metersChanged, this, follow);
    connect(&monitor, &StreamMonitor::changed, this, follow);
    // Shows the present level at once instead of waiting for the first signal.
    follow();
}

void MasterMeterRow::setLevel(MeterLevel level)
{
    left_->setLevel(level.l);
    right_->setLevel(level.r);
}

} // namespace tvx
