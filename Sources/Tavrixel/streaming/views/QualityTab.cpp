/*
 * Lays out the stream's quality settings as four groups and keeps them in step with the
 * controller's state. The constructor runs the build methods, which tie controls to settings
 * through bindings and register refresh steps with onRefresh, and one refresh() then fills in the
 * values. Input from the user is written to the settings, and StreamState::changed leads to
 * another refresh, so the controls show what is stored rather than what was last clicked. The same
 * pass renews the locks.
 */
#include "streaming/views/QualityTab.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/ElidedLabel.h"
#include "widgets/NamePicker.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "streaming/monitor/RecordingFiles.h"
#include "streaming/views/Stepper.h"
#include "streaming/views/StreamTabSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The text under the mode picker. The refresh step in buildConnection asks for it again, so it
// follows the stored mode.
QString modeHelpText(BitrateMode mode)
{
    // No default case, so a compiler that checks enum switches can point out a mode added without
    // a text; the empty string after the switch covers a value outside the enum.
    switch (mode) {
    case BitrateMode::stable:
        return QStringLiteral("Se a internet apertar, baixa a qualidade para salvar a live e fica ali até o fim. "
                              "Subir de novo é decisão do operador (botão \"Subir qualidade\").");
    case BitrateMode::automatic:
        return QStringLiteral("Baixa quando a internet aperta e sobe sozinho quando melhora, sem passar do ponto em "
                              "que a internet engasgou nos últimos minutos.");
    case BitrateMode::fixed:
        return QStringLiteral("Nunca muda a qualidade. Se a internet não der conta, a live pode travar ou cair.");
    }
    return {};
}

// The row comes back without a parent: the caller must add it to a layout, which then takes it
// over and gives its widgets their parent.
QHBoxLayout *titledRow(const QString &title, QWidget *control)
{
    auto *row = new QHBoxLayout;
    // One line where the panel has room; a long title goes on under itself
    // beside its control rather than widen the panel.
    auto *label = new ElidedLabel;
    label->setFullText(title);
    label->setMaxLines(3);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(label);
    row->addWidget(control, 1);
    return row;
}

} // namespace

QualityTab::QualityTab(StreamController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    QVBoxLayout *col = streamtab::column(this);
    buildVideo(col);
    buildAudio(col);
    buildConnection(col);
    buildRecording(col);
    onRefresh([this] { refreshLocks(); });
    // Connected after the builders, since the refresh steps use the controls these create. The
    // direct call then shows the first values without waiting for a change.
    connect(&c.state(), &StreamState::changed, this, &BoundForm::refresh);
    refresh();
}

// Writes both dimensions, then fits the video bitrate to the new height. From 1080p at 6000 kbps,
// picking 3840x2160 raises it to 20000; going back to 1920x1080 finds 20000, which is over 12000,
// and sets 6000, while 1280x720 would set 3500. A rate of 9000 kept from 1080p to 720p stays 9000.
void QualityTab::pickResolution(StreamController &c, const QString &text)
{
    const auto size = streamtab::parseSize(text);
    // Leaves before the first write, so an unreadable text cannot store half a size.
    if (!size)
        return;
    const auto kbps = streamField(c, &StreamSettings::videoKbps);
    streamField(c, &StreamSettings::width).write(size->first);
    streamField(c, &StreamSettings::height).write(size->second);
    const qint64 height = size->second;
    if (height > 2159) {
        if (kbps() < 20000)
            kbps.write(20000);
        else
            kbps.write(kbps());
    } else if (kbps() >= 12001) {
        kbps.write(height > 1079 ? 6000 : 3500);
    }
}

void QualityTab::buildVideo(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Vídeo horizontal"));
    videoGroup_ = box;

    resolution_ = new QComboBox(box);
    WheelGuard::guard(resolution_);
    resolution_->addItem(QStringLiteral("3840 × 2160 (4K UHD)"), QStringLiteral("3840x2160"));
    resolution_->addItem(QStringLiteral("1920 × 1080 (Full HD)"), QStringLiteral("1920x1080"));
    resolution_->addItem(QStringLiteral("1280 × 720 (HD)"), QStringLiteral("1280x720"));
    // activated fires for a choice the user makes, not for setCurrentIndex, so the refresh step
    // below can select an item without writing size and bitrate again.
    connect(resolution_, &QComboBox::activated, this,
            [this](int i) { pickResolution(c_, resolution_->itemData(i).toString()); });
    onRefresh([this] {
        const StreamSettings &s = c_.state().settings();
        // The item data must have the form sizeText gives. A stored size that matches no item
        // yields -1, which leaves the box without a selection.
        resolution_->setCurrentIndex(resolution_->findData(streamtab::sizeText(s.width, s.height)));
    });
    rows->addLayout(titledRow(QStringLiteral("Resolução"), resolution_));

    std::vector<std::pair<qint64, QString>> rates;
    for (qint64 f : {24, 25, 30, 50, 60})
        rates.emplace_back(f, QString::number(f));
    fps_ = picker(streamField(c_, &StreamSettings::fps), rates);
    rows->addLayout(titledRow(QStringLiteral("Quadros por segundo"), fps_));

    // The step is a function because it depends on the height at the time of the press: 2000 kbps
    // from 2160 lines up, 500 below. One press up takes 6000 to 6500 in 1080p, and 20000 to 22000
    // in 4K.
    videoKbps_ = new Stepper([](qint64 v) { return QStringLiteral("Vídeo: %1 kbps").arg(v); },
                             streamField(c_, &StreamSettings::videoKbps), 1500, 51000,
                             [this] { return c_.state().settings().height > 2159 ? 2000 : 500; }, box);
    onRefresh([this] { videoKbps_->refresh(); });
    rows->addWidget(videoKbps_);

    keyframe_ = new Stepper([](qint64 v) { return QStringLiteral("Quadro-chave a cada %1 s").arg(v); },
                            streamField(c_, &StreamSettings::keyframeSeconds), 1, 4, [] { return 1; }, box);
    onRefresh([this] { keyframe_->refresh(); });
    rows->addWidget(keyframe_);

    rows->addWidget(streamtab::help(QStringLiteral(
        "YouTube 4K30: 13.000–34.000 kbps (4K60: 20.000–51.000) · 1080p30: 4.500–9.000 · 720p30: 2.500–4.000. "
        "Quadro-chave de 2 s. Em 4K, as fontes de vídeo são capturadas em 4K quando a câmera/placa oferece (religue "
        "as fontes depois de mudar). Instagram e Facebook não aceitam 4K: deixe esses destinos na vertical ou crie "
        "um destino separado.")));
    col->addWidget(box);
}

void QualityTab::buildAudio(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Áudio"));
    std::vector<std::pair<qint64, QString>> rates;
    for (qint64 k : {128, 160, 192, 256, 320})
        rates.emplace_back(k, QString::number(k) + QStringLiteral(" kbps"));
    // The picker is kept rather than its group, because refreshLocks locks the picker alone.
    audio_ = picker(streamField(c_, &StreamSettings::audioKbps), rates);
    rows->addLayout(titledRow(QStringLiteral("AAC"), audio_));
    rows->addWidget(streamtab::help(QStringLiteral("48 kHz estéreo.")));
    col->addWidget(box);
}

void QualityTab::buildConnection(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Conexão"));
    rows->addWidget(toggle(QStringLiteral("Reconectar sozinho se a internet cair"),
                           streamField(c_, &StreamSettings::autoReconnect)));
    mode_ = picker(streamField(c_, &StreamSettings::bitrateMode),
                   {{BitrateMode::stable, QStringLiteral("Estável")},
                    {BitrateMode::automatic, QStringLiteral("Automático")},
                    {BitrateMode::fixed, QStringLiteral("Fixo")}});
    rows->addLayout(titledRow(QStringLiteral("Qualidade se a internet apertar"), mode_));
    modeHelp_ = streamtab::help({});
    onRefresh([this] { modeHelp_->setText(modeHelpText(c_.state().settings().bitrateMode)); });
    rows->addWidget(modeHelp_);
    col->addWidget(box);
}

void QualityTab::buildRecording(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Gravação"));
    recordGroup_ = box;
    auto *folderRow = new QHBoxLayout;
    // The folder the recordings really go to, from the call that picks it;
    // a long one is cut in the middle, whole in the tooltip.
    folder_ = new ElidedLabel(Qt::ElideMiddle, box);
    view::setSecondary(folder_);
    onRefresh([this] {
        folder_->setFullText(RecordingFiles::shownFolder(c_.state().settings()));
        folder_->setToolTip(RecordingFiles::folderFor(c_.state().settings()));
    });
    chooseFolder_ = new QPushButton(QStringLiteral("Escolher pasta…"), box);
    // The button only hands over to the controller; the folder label follows when a state change
    // brings the next refresh.
    connect(chooseFolder_, &QPushButton::clicked, &c_, &StreamController::chooseRecordFolder);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(chooseFolder_);
    rows->addLayout(folderRow);
    rows->addWidget(
        toggle(QStringLiteral("Gravar a versão horizontal"), streamField(c_, &StreamSettings::recordHorizontal)));
    rows->addWidget(toggle(QStringLiteral("Gravar a versão vertical"), streamField(c_, &StreamSettings::recordVertical)));
    auto *container = picker(new NamePicker(12, this), streamField(c_, &StreamSettings::recordContainer),
                             {{RecordContainer::mov, QStringLiteral("MOV (mais seguro se o computador travar)")},
                              {RecordContainer::mp4, QStringLiteral("MP4")}});
    // Its names are long: the title goes above, so the box fits the inspector.
    auto *format = new QVBoxLayout;
    format->addWidget(new QLabel(QStringLiteral("Formato")));
    format->addWidget(container);
    rows->addLayout(format);
    rows->addWidget(streamtab::help(QStringLiteral(
        "A gravação tem qualidade maior que a transmissão (o dobro da taxa) e funciona mesmo sem estar ao vivo.")));
    col->addWidget(box);
}

// Runs as a refresh step, so the locks come and go with the state. The recording group passes
// false as the first flag of lockReason, where the video group and the audio picker pass true. The
// connection group gets no lock here.
void QualityTab::refreshLocks()
{
    // The encoders and the recorders are made for the size, rate and bitrates
    // they start with; changing them underneath would break what is running.
    streamtab::lockFor(videoGroup_, streamtab::lockReason(c_, true, true));
    streamtab::lockFor(audio_, streamtab::lockReason(c_, true, true));
    streamtab::lockFor(recordGroup_, streamtab::lockReason(c_, false, true));
}

} // namespace tvx
