/*
 * Shows the ad list with its total length, and lets the user add, remove, reorder and start the
 * break. The controller's state holds the list; the tab itself keeps only the selected id. Edits
 * go to the controller or its state, and refresh() redraws everything from there, whether called
 * by the state's changed signal, the file watch or a selection.
 */
#include "media/views/AdsTab.h"

#include "controller/MediaController.h"
#include "media/views/DurationText.h"
#include "media/views/MediaControls.h"
#include "media/views/MediaFileWatch.h"
#include "media/views/MediaRow.h"
#include "widgets/RowList.h"
#include "widgets/RowMove.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

AdsTab::AdsTab(MediaController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("total"));
    QFont digits = view::captionFont();
    digits.setStyleHint(QFont::Monospace);
    total_->setFont(digits);
    view::setSecondary(total_);
    const mediaview::ListHeader header = mediaview::listHeader(QStringLiteral("Intervalo comercial"), total_);
    QPushButton *add = header.add;
    remove_ = header.remove;
    stack->addLayout(header.row);
    MediaController *ctl = &c_;
    // With the controller as context object, Qt drops the connection if the controller is
    // destroyed first.
    connect(add, &QPushButton::clicked, ctl, [ctl] { ctl->addMedia(true); });
    connect(remove_, &QPushButton::clicked, this, [this] {
        c_.removeMedia(selection_, true);
        // Cleared only after removeMedia has used it; the refresh that follows then disables the
        // button.
        selection_.reset();
        refresh();
    });

    list_ = new RowList(true);
    list_->setFixedHeight(220);
    list_->setAlternatingRowColors(true);
    list_->onSelect = [this](const QVariant &key) {
        selection_ = key.isValid() ? std::optional<QUuid>(key.toUuid()) : std::nullopt;
        refresh();
    };
    list_->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    stack->addWidget(list_);

    start_ = mediaview::takeButton(QStringLiteral("INICIAR INTERVALO"), QStringLiteral("play.rectangle.fill"));
    connect(start_, &QPushButton::clicked, ctl, [ctl] { ctl->startAdBreak(); });
    stack->addWidget(start_);
    stack->addStretch(1);

    connect(&c_.state(), &MediaState::changed, this, &AdsTab::refresh);
    files_ = new MediaFileWatch([this] { refresh(); }, this);
    refresh();
}

void AdsTab::refresh()
{
    const MediaState &m = c_.state();
    total_->setText(QStringLiteral("Total: ") + formatDuration(c_.adBreakTotal()));
    // Guards against a refresh that runs before the constructor has assigned files_.
    if (files_)
        files_->watch(m.settings().ads);
    list_->setRows(MediaRow::rows(m.settings().ads, m.onAir() ? m.nowPlaying() : std::nullopt));
    // The selection is kept as an id and applied again after the rows are set, so it follows its
    // item when the order changes.
    list_->select(selection_ ? QVariant(*selection_) : QVariant());
    remove_->setEnabled(selection_.has_value());
    start_->setEnabled(!c_.adBreakNeeds());
}

void AdsTab::moveRows(const std::vector<int> &rows, int destination)
{
    MediaSettings s = c_.state().settings();
    s.ads = movedRows(s.ads, rows, destination);
    // A drop that leaves the order as it was, such as a row put back in its own place, writes no
    // settings.
    if (!(s.ads == c_.state().settings().ads))
        c_.state().setSettings(s);
}

} // namespace tvx
