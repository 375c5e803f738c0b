/*
 * Edits the sponsor box: its logos, their order and how the box looks and where it sits. The logo
 * list and the look live in the media settings, while the selected logo is kept here as a path.
 * Changes to the list copy the settings, alter the sponsors and write the whole back; the look
 * goes through field bindings. The refresh step then rebuilds the rows from the settings and
 * restores the selection by its path.
 */
#include "media/views/SponsorsTab.h"

#include "controller/MediaController.h"
#include "graphics/views/LayerButton.h"
#include "media/views/MediaBindings.h"
#include "media/views/MediaControls.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlowRow.h"
#include "widgets/RowList.h"
#include "widgets/RowMove.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

// A logo's row: its picture when the file reads as one, and its name.
QWidget *logoRow(const QString &path)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 2, 4, 2);
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways shows upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Asks the decoder for a small picture, at twice the label's size so that the smooth scaling
    // below has detail to work with. A 1200 x 400 logo is read at 120 x 40 and shown at 60 x 20.
    // If the format can't tell its size in advance, the picture is read whole.
    if (size.isValid() && size.width() > 0 && size.height() > 0)
        reader.setScaledSize(size.scaled(120, 60, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull()) {
        auto *thumb = new QLabel;
        thumb->setObjectName(QStringLiteral("thumbnail"));
        thumb->setFixedSize(60, 30);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setPixmap(QPixmap::fromImage(image.scaled(60, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        h->addWidget(thumb);
    }
    // A long file name is cut with "…" at the list's edge, whole in its tooltip.
    auto *name = new ElidedLabel;
    name->setObjectName(QStringLiteral("name"));
    // Drops just the last suffix: "logo.v2.png" shows as "logo.v2".
    name->setFullText(QFileInfo(path).completeBaseName());
    row->setToolTip(path);
    h->addWidget(name, 1);
    return row;
}

} // namespace

SponsorsTab::SponsorsTab(MediaController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    MediaController *ctl = &c_;

    onAir_ = new LayerButton(QStringLiteral("patrocínio"), c_.state(), [ctl] { return ctl->state().sponsorsOn(); },
                             [ctl] { ctl->toggleSponsors(); });
    onAir_->setMinimumHeight(30);
    stack->addWidget(onAir_);

    const mediaview::ListHeader header = mediaview::listHeader(QStringLiteral("Logos"));
    QPushButton *add = header.add;
    remove_ = header.remove;
    stack->addLayout(header.row);
    connect(add, &QPushButton::clicked, ctl, [ctl] { ctl->addSponsors(); });
    connect(remove_, &QPushButton::clicked, this, &SponsorsTab::removeSelected);

    list_ = new RowList(true);
    list_->setFixedHeight(200);
    list_->setAlternatingRowColors(true);
    // The selection is a member here, not part of the controller's state, so no changed signal
    // follows and the handler has to refresh by itself to update the remove button.
    list_->onSelect = [this](const QVariant &key) {
        selection_ = key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt;
        refresh();
    };
    list_->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    stack->addWidget(list_);
    stack->addWidget(visual());

    onRefresh([this] {
        std::vector<RowList::Row> rows;
        // The path is both the row's key and its text source, and the lambda takes a copy because
        // the loop variable is gone if the row is built later.
        for (const QString &path : c_.state().settings().sponsors)
            rows.push_back({path, {}, [path] { return logoRow(path); }});
        list_->setRows(std::move(rows));
        list_->select(selection_ ? QVariant(*selection_) : QVariant());
        remove_->setEnabled(selection_.has_value());
    });
    // Follows the registration of the refresh step and the building of all widgets, which the
    // first refresh needs.
    followMedia(*this, c_);
    refresh();
}

QWidget *SponsorsTab::visual()
{
    const Binding<MediaSettings> media = bind::media(c_);
    auto [box, rows] = group(QStringLiteral("Visual"));
    QComboBox *style = picker(bind::field(media, &MediaSettings::sponsorStyle),
                              {{SponsorStyle::glass, QStringLiteral("Cápsula de vidro")},
                               {SponsorStyle::clean, QStringLiteral("Só o logo")}});
    style->setObjectName(QStringLiteral("sponsorStyle"));
    rows->addWidget(labelled(QStringLiteral("Estilo"), style));
    rows->addWidget(lineEdit(bind::field(media, &MediaSettings::sponsorLabel),
                             QStringLiteral("Rótulo (ex.: PATROCÍNIO, APOIO)")));
    rows->addWidget(slider(QStringLiteral("Troca a cada"), bind::field(media, &MediaSettings::sponsorSeconds), 2, 30,
                           QStringLiteral("%.0f s")));
    const Binding<Placement> place = bind::field(media, &MediaSettings::sponsorPlacement);
    // Named because the sliders and the corner presets share them: a preset writes the same two
    // fields that the Horizontal and Vertical sliders show.
    const Binding<double> x = bind::field(place, &Placement::x);
    const Binding<double> y = bind::field(place, &Placement::y);
    rows->addWidget(slider(QStringLiteral("Tamanho"), bind::field(place, &Placement::scale), 0.4, 2,
                           QStringLiteral("%.2f")));
    rows->addWidget(slider(QStringLiteral("Horizontal"), x, 0, 1, QStringLiteral("%.2f")));
    rows->addWidget(slider(QStringLiteral("Vertical"), y, 0, 1, QStringLiteral("%.2f")));

    auto *presets = new FlowRow;
    // Fractions in the sliders' 0 to 1 range, x growing to the right and y downwards: "Inf.
    // direito" writes x 0.87 and y 0.80.
    const std::tuple<QString, double, double> corners[4] = {{QStringLiteral("Sup. direito"), 0.87, 0.13},
                                                            {QStringLiteral("Inf. direito"), 0.87, 0.80},
                                                            {QStringLiteral("Sup. esquerdo"), 0.13, 0.13},
                                                            {QStringLiteral("Inf. esquerdo"), 0.13, 0.80}};
    for (const auto &[title, cx, cy] : corners) {
        auto *b = new QPushButton(title, box);
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        b->setFont(f);
        // Two writes, x then y: each pushes, the saves coalesce.
        connect(b, &QPushButton::clicked, this, [x, y, cx = cx, cy = cy] {
            // The values are copies made in the capture, since cx and cy refer to the local array,
            // which is gone by the time of a click.
            x.write(cx);
            y.write(cy);
        });
        // Kept for lookup by corner; the widgets belong to the group box.
        corners_.push_back(b);
        presets->addWidget(b);
    }
    rows->addLayout(presets);
    return box;
}

// Needs the exact title as shown on the button, and returns null when none matches.
QPushButton *SponsorsTab::corner(const QString &title) const
{
    for (QPushButton *b : corners_)
        if (b->text() == title)
            return b;
    return nullptr;
}

void SponsorsTab::removeSelected()
{
    if (selection_) {
        MediaSettings s = c_.state().settings();
        // Removes each entry equal to the path, so a logo listed twice goes completely.
        s.sponsors.removeAll(*selection_);
        // Cleared before the settings are written: a refresh set off by that write would otherwise
        // try to select a path that is no longer in the list.
        selection_.reset();
        c_.state().setSettings(s);
    }
    selection_.reset();
    // Needed even when nothing was selected and no settings were written, to bring the list and
    // the remove button in line.
    refresh();
}

// Starts from a full copy of the settings, so the other fields go back unchanged, and skips the
// write when the drop leaves the order as it was. The selection is a path, not a row number, so it
// stays on the same logo after the move.
void SponsorsTab::moveRows(const std::vector<int> &rows, int destination)
{
    MediaSettings s = c_.state().settings();
    s.sponsors = movedRows(s.sponsors, rows, destination);
    if (s.sponsors != c_.state().settings().sponsors)
        c_.state().setSettings(s);
}

} // namespace tvx
