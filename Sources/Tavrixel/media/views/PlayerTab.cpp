/*
 * Shows the playlist and turns clicks, drops and menu choices into changes of the controller or
 * its state. Nothing is edited in the list itself: the state's changed signal, or a report from
 * the file watch, runs refresh, which sets the rows and the selection anew. The tab keeps no
 * selection of its own, so the buttons read the state's when clicked.
 */
#include "media/views/PlayerTab.h"

#include "controller/MediaController.h"
#include "media/views/MediaControls.h"
#include "media/views/MediaFileWatch.h"
#include "media/views/MediaRow.h"
#include "widgets/RowList.h"
#include "widgets/RowMove.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

PlayerTab::PlayerTab(MediaController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    const mediaview::ListHeader header = mediaview::listHeader(QStringLiteral("Playlist"));
    QPushButton *add = header.add;
    remove_ = header.remove;
    stack->addLayout(header.row);
    MediaController *ctl = &c_;
    connect(add, &QPushButton::clicked, ctl, [ctl] { ctl->addMedia(false); });
    // The id is handed over before the selection is cleared; the other way round there would be
    // nothing left to remove.
    connect(remove_, &QPushButton::clicked, ctl, [ctl] {
        ctl->removeMedia(ctl->state().selection(), false);
        ctl->state().setSelection(std::nullopt);
    });

    list_ = new RowList(true);
    list_->setFixedHeight(220);
    list_->setAlternatingRowColors(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // An invalid key stands for no selected row and clears the selection.
    list_->onSelect = [ctl](const QVariant &key) {
        ctl->state().setSelection(key.isValid() ? std::optional<QUuid>(key.toUuid()) : std::nullopt);
    };
    list_->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QListWidgetItem *at = list_->itemAt(pos);
        if (!at)
            return;
        // The id is copied out before the menu opens: exec runs its own event loop, in which a
        // refresh can replace the rows and leave the item pointer dangling.
        QMenu *menu = rowMenu(at->data(Qt::UserRole).toUuid());
        menu->exec(list_->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
    stack->addWidget(list_);

    take_ = mediaview::takeButton(QStringLiteral("NO AR"), QStringLiteral("play.fill"));
    connect(take_, &QPushButton::clicked, ctl, [ctl] {
        if (const std::optional<QUuid> id = ctl->state().selection())
            ctl->playMedia(*id, false);
    });
    stack->addWidget(take_);
    stack->addStretch(1);

    connect(&c_.state(), &MediaState::changed, this, &PlayerTab::refresh);
    files_ = new MediaFileWatch([this] { refresh(); }, this);
    refresh();
}

void PlayerTab::refresh()
{
    const MediaState &m = c_.state();
    // Null until the watch's constructor has returned, so a refresh that comes earlier skips this.
    if (files_)
        files_->watch(m.settings().playlist);
    // The current id counts just while on air; otherwise no row is marked as playing.
    list_->setRows(MediaRow::rows(m.settings().playlist, m.onAir() ? m.nowPlaying() : std::nullopt));
    list_->select(m.selection() ? QVariant(*m.selection()) : QVariant());
    remove_->setEnabled(m.selection().has_value());
    take_->setEnabled(m.selection().has_value());
}

// Reorders a copy and writes it back if the order differs, so dropping a row where it was causes
// no change of state.
void PlayerTab::moveRows(const std::vector<int> &rows, int destination)
{
    MediaSettings s = c_.state().settings();
    s.playlist = movedRows(s.playlist, rows, destination);
    if (!(s.playlist == c_.state().settings().playlist))
        c_.state().setSettings(s);
}

// The tab is the menu's parent, but the caller should delete it after use, or menus pile up until
// the tab goes.
QMenu *PlayerTab::rowMenu(const QUuid &id)
{
    auto *menu = new QMenu(this);
    MediaController *ctl = &c_;
    menu->addAction(QStringLiteral("Colocar no ar"), ctl, [ctl, id] { ctl->playMedia(id, false); });
    return menu;
}

} // namespace tvx
