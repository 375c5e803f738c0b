/*
 * Mirrors the media state in a bar and sends its button clicks back to the controller. Clicks call
 * the controller and leave the widgets alone; the state's changed signal then runs refresh, which
 * redraws the bar from the state. The scrubber exists just while the current item is a video, so
 * refresh also creates and removes it.
 */
#include "media/views/NowPlayingBar.h"

#include "controller/MediaController.h"
#include "media/views/MediaScrubber.h"
#include "widgets/ElidedLabel.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

// Made without a parent: the bar's layout adopts the button once its row is added.
QToolButton *iconButton(const QString &icon, const QString &help)
{
    auto *b = new QToolButton;
    b->setIcon(symbol(icon));
    b->setToolTip(help);
    return b;
}

} // namespace

// The pointer leads into the state's own lists, so use it at once and don't keep it across a
// change of settings. Null means that nothing is playing or that the id is in neither list.
const MediaItem *NowPlayingBar::currentItem(const MediaController &c)
{
    const std::optional<QUuid> &id = c.state().nowPlaying();
    if (!id)
        return nullptr;
    for (const std::vector<MediaItem> *list : {&c.state().settings().playlist, &c.state().settings().ads})
        for (const MediaItem &item : *list)
            if (item.id == *id)
                return &item;
    return nullptr;
}

NowPlayingBar::NowPlayingBar(MediaController &c, QWidget *parent) : QGroupBox(parent), c_(c)
{
    // As tall as what it shows: the scrubber comes and goes with the item.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(8, 8, 8, 8);
    rows_->setSpacing(6);
    auto *row = new QHBoxLayout;
    light_ = new StatusDot(10);
    row->addWidget(light_);
    title_ = new ElidedLabel;
    title_->setObjectName(QStringLiteral("nowPlaying"));
    QFont tf = title_->font();
    tf.setBold(true);
    title_->setFont(tf);
    row->addWidget(title_, 1);
    pause_ = iconButton(QStringLiteral("pause.fill"), QStringLiteral("Pausar / continuar (Ctrl+Shift+P)"));
    next_ = iconButton(QStringLiteral("forward.end.fill"), QStringLiteral("Próximo"));
    stop_ = new QPushButton(symbol(QStringLiteral("stop.fill"), Qt::white), QStringLiteral("Tirar"));
    stop_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #d0302c; color: white; border-radius: 5px; padding: 4px 10px; }"
        "QPushButton:disabled { background: rgba(208,48,44,90); color: rgba(255,255,255,150); }"));
    row->addWidget(pause_);
    row->addWidget(next_);
    row->addWidget(stop_);
    rows_->addLayout(row);
    // Told in the bar, not in an alert: the programme goes on.
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("mediaStatus"));
    status_->setWordWrap(true);
    // Ignoring the width hint makes a long status wrap within the bar instead of widening it.
    // Plain text, set next, shows a "<" as typed rather than reading it as markup.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setTextFormat(Qt::PlainText);
    QPalette warn = status_->palette();
    warn.setColor(QPalette::WindowText, Tally::warning());
    status_->setPalette(warn);
    status_->hide();
    rows_->addWidget(status_);

    MediaController *ctl = &c_;
    connect(pause_, &QToolButton::clicked, ctl, [ctl] { ctl->toggleMediaPause(); });
    connect(next_, &QToolButton::clicked, ctl, [ctl] { ctl->nextMedia(); });
    connect(stop_, &QPushButton::clicked, ctl, [ctl] { ctl->stopMedia(); });
    connect(&c_.state(), &MediaState::changed, this, &NowPlayingBar::refresh);
    // Has to come after the widgets are built, since refresh uses them without null checks.
    refresh();
}

QColor NowPlayingBar::lightColor() const { return light_->color(); }

void NowPlayingBar::refresh()
{
    const MediaState &m = c_.state();
    const MediaItem *item = currentItem(c_);
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.4f);
    // Off air wins over paused: a paused state with nothing on air still shows the dim light, at
    // 40% of the text colour.
    light_->setColor(!m.onAir() ? off : m.paused() ? Tally::warning() : Tally::onAir());
    QString title = QStringLiteral("Nada tocando");
    if (item)
        title = (m.playingFromAds() ? QStringLiteral("Comercial: ") : QString()) + item->name;
    title_->setFullText(title);
    if (status_->text() != m.status())
        status_->setText(m.status());
    status_->setVisible(!m.status().isEmpty());
    pause_->setIcon(symbol(m.paused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill")));
    // The casts give the list one common type, as the three buttons are of two different classes.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(pause_), static_cast<QAbstractButton *>(next_),
                               static_cast<QAbstractButton *>(stop_)})
        b->setEnabled(!c_.onAirNeeds());

    const bool video = item && item->kind == MediaKind::video;
    // Three cases: a video with no scrubber yet gets one, a scrubber with no video goes away, and
    // one that stays is told to read again. Going from one video to another is the third case, so
    // the same scrubber picks up the new duration.
    if (video && !scrubber_) {
        scrubber_ = new MediaScrubber(MediaScrubber::playerOf(c_), this);
        rows_->addWidget(scrubber_);
        scrubber_->show(); // at once, not on the layout's later call
    } else if (!video && scrubber_) {
        rows_->removeWidget(scrubber_);
        scrubber_->hide();
        // Deletion waits for the event loop, so a refresh reached from one of the scrubber's own
        // handlers doesn't destroy it under that handler. Clearing the pointer now lets the next
        // video create a new one.
        scrubber_->deleteLater();
        scrubber_ = nullptr;
        updateGeometry();
    } else if (scrubber_) {
        scrubber_->rebuild();
    }
}

} // namespace tvx
