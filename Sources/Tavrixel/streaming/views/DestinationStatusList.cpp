/*
 * Lists the destinations with their switch, light, status and send figures, above a footer with
 * the needed upload and the frame rate. Changes of the stream state and of the monitor both lead
 * to DestinationStatusList::refresh(), which matches rows to the settings by id, reuses those that
 * still apply and lets each one read its own data. Rows keep just the id and the controller, so
 * nothing in them points into settings that may since have been replaced.
 */
#include "streaming/views/DestinationStatusList.h"

#include "controller/StreamController.h"
#include "widgets/ViewStyle.h"
#include "streaming/monitor/StreamMonitor.h"
#include "widgets/Tally.h"
#include "widgets/ElidedLabel.h"
#include "widgets/StatusDot.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The most a destination's name takes of its row.
constexpr int nameWidth = 160;

// No light at all is drawn like idle.
QColor lightColor(const QWidget *w, std::optional<DestLight> light)
{
    switch (light.value_or(DestLight::idle)) {
    case DestLight::idle: return secondaryLabel(w, 0.4);
    case DestLight::connecting: return QColor(255, 204, 0);
    case DestLight::live: return QColor(255, 59, 48);
    case DestLight::warning: return QColor(255, 149, 0);
    case DestLight::error: return standardPurple();
    }
    // Reached just for a value outside the enum; the switch has no default, so compilers can warn
    // when a new light is not handled.
    return secondaryLabel(w, 0.4);
}

// Makes a small caption of the wanted label class; the object name lets the label be found among
// the widget's children. Passing false for `secondary` keeps the normal text colour.
template <class Label = QLabel>
Label *caption(const QString &name, QWidget *parent, bool secondary = true)
{
    auto *label = new Label;
    label->setParent(parent);
    label->setObjectName(name);
    label->setFont(view::captionFont());
    if (secondary)
        view::setSecondary(label);
    return label;
}

// One destination's row. It is filled by refresh(), not by the constructor, so whoever creates it
// has to call that before it shows anything useful.
class DestinationRow final : public QWidget {
public:
    DestinationRow(StreamController &c, QUuid id, QWidget *parent) : QWidget(parent), c_(c), id_(id)
    {
        setObjectName(id.toString(QUuid::WithoutBraces));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        enabled_ = new QCheckBox(this);
        enabled_->setToolTip(QStringLiteral("Transmitir para este destino"));
        // clicked comes from the user alone, so setChecked() in refresh() does not switch the
        // destination again. The refresh afterwards puts the box back if the controller did not
        // take the change.
        connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
            c_.setDestinationEnabled(id_, on);
            refresh();
        });
        light_ = new StatusDot(9, this);
        light_->setObjectName(QStringLiteral("luz"));
        // A long name is cut with "…" and leaves the status its room.
        name_ = new ElidedLabel(this);
        name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        name_->setMaximumWidth(nameWidth);
        name_->setObjectName(QStringLiteral("nome"));
        QFont callout = view::calloutFont();
        callout.setWeight(QFont::DemiBold);
        name_->setFont(callout);
        format_ = new QLabel(this);
        format_->setObjectName(QStringLiteral("formato"));
        format_->setFont(view::caption2Font());
        format_->setContentsMargins(4, 0, 4, 0);
        // A server's refusal can be long: it shortens, whole in its tooltip.
        status_ = caption<ElidedLabel>(QStringLiteral("status"), this);
        kbps_ = caption(QStringLiteral("kbps"), this, false);
        QFont digits = kbps_->font();
        digits.setStyleHint(QFont::Monospace);
        digits.setFamily(QStringLiteral("monospace"));
        kbps_->setFont(digits);
        dropped_ = new QLabel(this);
        dropped_->setObjectName(QStringLiteral("descartes"));
        dropped_->setFont(view::caption2Font());
        dropped_->setStyleSheet(QStringLiteral("color: rgb(255, 149, 0);"));
        row->addWidget(enabled_);
        row->addWidget(light_);
        row->addWidget(name_);
        row->addWidget(format_);
        // The stretch of 1 gives the status the spare width, which pushes the rate and the dropped
        // count to the right edge.
        row->addWidget(status_, 1);
        row->addWidget(kbps_);
        row->addWidget(dropped_);
    }

    void refresh()
    {
        // Looked up anew at each refresh and used within this call. With duplicate ids the first
        // one counts, as in the list's own refresh.
        const StreamDestination *d = nullptr;
        for (const StreamDestination &x : c_.state().settings().destinations)
            if (x.id == id_ && !d)
                d = &x;
        // A row whose destination is gone keeps its last contents until the list removes it.
        if (!d)
            return;
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(d->enabled);
        const auto state = c_.state().destState().find(id_);
        light_->setColor(lightColor(this, state == c_.state().destState().end() ? std::nullopt : std::optional(*state)));
        name_->setFullText(d->name);
        format_->setText(d->format == StreamFormat::vertical ? QStringLiteral("9:16") : QStringLiteral("16:9"));
        // The badge colour is worked out from this widget and written into the style sheet as
        // numbers, so it is renewed here to follow a changed palette.
        const QColor badge = secondaryLabel(this, 0.15);
        format_->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 6px;")
                                   .arg(badge.red())
                                   .arg(badge.green())
                                   .arg(badge.blue())
                                   .arg(badge.alphaF()));
        const QString text = c_.state().destStatus().value(id_);
        // A reported status goes first; without one the text depends on whether the destination is
        // switched on.
        status_->setFullText(!text.isEmpty() ? text
                             : d->enabled    ? QStringLiteral("Pronto")
                                             : QStringLiteral("Desligado"));
        const StreamMonitor &m = c_.monitor();
        // The monitor may still hold a rate from before, so the programme has to be live as well
        // for the rate to show.
        const bool sending = c_.state().live() && m.kbps().contains(id_);
        kbps_->setVisible(sending);
        if (sending)
            kbps_->setText(QString::number(m.kbps().value(id_), 'f', 0) + QStringLiteral(" kbps"));
        // Unlike the rate, the dropped count does not depend on being live: it stays visible while
        // the monitor holds a nonzero count.
        const quint64 lost = m.dropped().value(id_, 0);
        dropped_->setVisible(lost != 0);
        dropped_->setText(QString::number(lost) + QStringLiteral(" desc."));
    }

private:
    StreamController &c_;
    QUuid id_;
    QCheckBox *enabled_ = nullptr;
    StatusDot *light_ = nullptr;
    ElidedLabel *name_ = nullptr;
    QLabel *format_ = nullptr;
    ElidedLabel *status_ = nullptr;
    QLabel *kbps_ = nullptr;
    QLabel *dropped_ = nullptr;
};

} // namespace

DestinationStatusList::DestinationStatusList(StreamController &c, QWidget *parent)
    : QGroupBox(QStringLiteral("Destinos"), parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(6);
    list_ = new QVBoxLayout;
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(6);
    col->addLayout(list_);
    auto *footer = new QHBoxLayout;
    upload_ = caption(QStringLiteral("upload"), this);
    fps_ = caption(QStringLiteral("quadros"), this);
    footer->addWidget(upload_);
    footer->addStretch(1);
    footer->addWidget(fps_);
    col->addLayout(footer);
    // Both connections name this widget as receiver, so Qt ends them when it is destroyed.
    connect(&c.state(), &StreamState::changed, this, &DestinationStatusList::refresh);
    connect(&c.monitor(), &StreamMonitor::changed, this, &DestinationStatusList::refresh);
    refresh();
}

QWidget *DestinationStatusList::row(const QUuid &id) const
{
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

void DestinationStatusList::refresh()
{
    // Rows still in use move from rows_ to next, so what is left in rows_ after the loop belongs
    // to removed destinations.
    std::map<QUuid, QWidget *> next;
    int at = 0;
    for (const StreamDestination &d : c_.state().settings().destinations) {
        // A repeated id gets no second row, and `at` does not advance for it.
        if (next.count(d.id))
            continue;
        QWidget *w = nullptr;
        if (auto it = rows_.find(d.id); it != rows_.end()) {
            w = it->second;
            rows_.erase(it);
        } else {
            w = new DestinationRow(c_, d.id, this);
        }
        // The map holds plain widgets, but its entries are all created just above, so the cast
        // fits.
        static_cast<DestinationRow *>(w)->refresh();
        // Moves just the rows out of place; a new row has index -1 and is always inserted. Going
        // from A, B, C to C, A, B moves C to 0, after which A and B already sit at 1 and 2.
        if (list_->indexOf(w) != at) {
            list_->removeWidget(w);
            list_->insertWidget(at, w);
        }
        ++at;
        next[d.id] = w;
    }
    for (auto &[id, w] : rows_) {
        // deleteLater() waits for the event loop, so a row is not destroyed inside one of its own
        // signal handlers; hiding takes it off the screen until then.
        w->hide();
        w->deleteLater();
    }
    rows_ = std::move(next);
    upload_->setText(QStringLiteral("Upload necessário: %1 Mbps").arg(QString::number(c_.uploadNeededMbps(), 'f', 1)));
    fps_->setVisible(c_.state().pipelineOn());
    fps_->setText(QString::number(c_.monitor().fps(), 'f', 0) + QStringLiteral(" quadros/s"));
}

} // namespace tvx
