/*
 * Builds the list of streaming destinations and keeps it in step with the settings. The
 * controller's settings are the single source: menu actions and platform changes go to the
 * controller, its state's changed signal runs refresh, and refresh matches the boxes to the
 * destinations by id. A box therefore survives edits to its destination and goes only when that id
 * leaves the settings. Which keys are revealed is kept here, outside the settings.
 */
#include "streaming/views/DestinationsTab.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "streaming/views/DestinationBox.h"
#include "streaming/views/StreamTabSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

// The label is also changePlatform's test for a name the operator never edited, so after rewording
// one, names saved with the old wording count as the operator's own.
QString DestinationsTab::platformLabel(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("YouTube");
    case StreamPlatform::facebook: return QStringLiteral("Facebook");
    case StreamPlatform::instagram: return QStringLiteral("Instagram");
    case StreamPlatform::twitch: return QStringLiteral("Twitch");
    case StreamPlatform::custom: return QStringLiteral("Personalizado (RTMP)");
    }
    // Reached only with a value outside the listed platforms, which gets an empty text.
    return {};
}

QString DestinationsTab::platformHelp(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return QStringLiteral("YouTube Studio › Transmitir ao vivo › Stream: copie a \"Chave de transmissão\".");
    case StreamPlatform::facebook:
        return QStringLiteral("Ferramentas de transmissão ao vivo › Usar chave de transmissão (RTMPS).");
    case StreamPlatform::instagram:
        return QStringLiteral("Num computador, abra instagram.com › \"Criar\" › \"Ao vivo\" e copie a URL e a chave: "
                              "as duas mudam a cada live.");
    case StreamPlatform::twitch:
        return QStringLiteral("Painel do criador › Configurações › Transmissão › Chave de transmissão primária.");
    case StreamPlatform::custom:
        return QStringLiteral("Qualquer servidor RTMP/RTMPS (Restream, Vimeo, Kick, servidor próprio…).");
    }
    return {};
}

// A destination still named "YouTube" with YouTube's default address takes Twitch's name and
// address when switched to Twitch; one named "Canal 2" keeps its name. An unknown id changes
// nothing.
void DestinationsTab::changePlatform(StreamController &c, QUuid id, StreamPlatform platform)
{
    const auto &all = c.state().settings().destinations;
    const auto it = std::find_if(all.begin(), all.end(), [&](const StreamDestination &d) { return d.id == id; });
    if (it == all.end())
        return;
    // A copy, because the writes below replace the settings while the later tests still need the
    // old platform, address and name.
    const StreamDestination old = *it;
    const auto index = std::distance(all.begin(), it);
    // Each step is its own write, as if the operator had made it.
    auto write = [&](auto change) {
        // Settings are read afresh so each step builds on the one before. Listeners run between
        // steps, so the position must still hold the same id before it is changed.
        StreamSettings s = c.state().settings();
        if (index < qsizetype(s.destinations.size()) && s.destinations[index].id == id) {
            change(s.destinations[index]);
            c.state().setSettings(s);
        }
    };
    write([&](StreamDestination &d) { d.platform = platform; });
    if (old.url.isEmpty() || old.url == StreamDestination::defaultUrl(old.platform))
        write([&](StreamDestination &d) { d.url = StreamDestination::defaultUrl(platform); });
    if (old.name == platformLabel(old.platform))
        write([&](StreamDestination &d) { d.name = platformLabel(platform); });
    // Unlike name and address, the format is reset whatever it was before.
    write([&](StreamDestination &d) {
        d.format = platform == StreamPlatform::instagram ? StreamFormat::vertical : StreamFormat::horizontal;
    });
}

DestinationsTab::DestinationsTab(StreamController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    QVBoxLayout *col = streamtab::column(this);
    // The button under the title: side by side they are wider than the inspector.
    auto *heading = new QVBoxLayout;
    heading->addWidget(new SectionTitle(QStringLiteral("Transmitir para (ao mesmo tempo)"), this));
    add_ = new QToolButton(this);
    add_->setText(QStringLiteral("Adicionar destino"));
    add_->setIcon(symbol(QStringLiteral("plus")));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(add_);
    for (const auto &[platform, raw] : streamPlatformNames()) {
        // A plain copy, since lambdas cannot capture a structured binding before C++20.
        const StreamPlatform p = platform;
        menu->addAction(platformLabel(p), this, [this, p] { c_.addDestination(p); });
    }
    add_->setMenu(menu);
    heading->addWidget(add_, 0, Qt::AlignLeft);
    col->addLayout(heading);

    list_ = new QVBoxLayout;
    list_->setSpacing(12);
    list_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(list_);
    upload_ = streamtab::help({}, this);
    col->addWidget(upload_);

    connect(&c.state(), &StreamState::changed, this, &DestinationsTab::refresh);
    // The signal reports only later changes, so the first fill is done by hand.
    refresh();
}

DestinationBox *DestinationsTab::box(const QUuid &id) const
{
    const auto it = boxes_.find(id);
    return it == boxes_.end() ? nullptr : it->second;
}

void DestinationsTab::toggleReveal(const QUuid &id)
{
    // QSet::remove tells whether the id was there: if so it is now concealed, otherwise it gets
    // revealed.
    if (!reveal_.remove(id))
        reveal_.insert(id);
}

void DestinationsTab::refresh()
{
    // Boxes are kept by destination id, so a field being typed in keeps its focus.
    std::map<QUuid, DestinationBox *> next;
    int row = 0;
    for (const StreamDestination &d : c_.state().settings().destinations) {
        // A repeated id gets no second box; the first one wins and the row number does not
        // advance.
        if (next.count(d.id))
            continue;
        DestinationBox *b = nullptr;
        if (auto it = boxes_.find(d.id); it != boxes_.end()) {
            b = it->second;
            // Taking each reused box out leaves in boxes_ just those whose destination is gone.
            // Until the map is replaced below, box() does not find the boxes already handled.
            boxes_.erase(it);
            b->refresh();
        } else {
            b = new DestinationBox(c_, *this, d.id, this);
        }
        // Only a box out of place is moved: when A, B, C becomes C, A, B, C goes to row 0 and the
        // others already sit right. A new box has index -1 and so is inserted.
        if (list_->indexOf(b) != row) {
            list_->removeWidget(b);
            list_->insertWidget(row, b);
        }
        ++row;
        next[d.id] = b;
    }
    for (auto &[id, b] : boxes_) {
        // deleteLater waits for the event loop, so the box is hidden at once. Forgetting the
        // reveal keeps an id that comes back from showing its key.
        b->hide();
        b->deleteLater();
        reveal_.remove(id);
    }
    boxes_ = std::move(next);
    upload_->setText(QStringLiteral("Cada destino envia sua própria cópia: o upload necessário agora é de %1 Mbps. "
                                    "Deixe uma folga de pelo menos 30% na internet.")
                         .arg(QString::number(c_.uploadNeededMbps(), 'f', 1)));
}

} // namespace tvx
