/*
 * Follows a project's media copy and shows its progress once it has run long enough. Project
 * changes call follow(), which reads the copy from the controller and starts the delay, updates
 * the labels and bar, or hides the dialog. Cancelling only asks the controller to stop; the
 * disabled button then marks that state until the copy is gone.
 */
#include "window/MediaCopyDialog.h"

#include "controller/ProjectController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
// SI units count in thousands: 1500000 bytes read "1,5 MB", with the Brazilian decimal comma.
QString dataSize(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}
} // namespace

MediaCopyDialog::MediaCopyDialog(ProjectController &controller, QWidget *parent, int showAfterMs)
    : QDialog(parent), controller_(controller)
{
    setWindowTitle(QStringLiteral("Salvando o projeto"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(460);
    auto *title = new QLabel(QStringLiteral("Copiando as mídias para a pasta do projeto…"));
    file_ = new QLabel;
    file_->setTextFormat(Qt::PlainText);
    bytes_ = new QLabel;
    bar_ = new QProgressBar;
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"));
    // Keeps Enter from pressing the button and cancelling the copy.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &MediaCopyDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    layout->addWidget(bytes_);
    layout->addLayout(buttons);

    showTimer_.setSingleShot(true);
    showTimer_.setInterval(showAfterMs);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (controller_.mediaCopyUnderWay())
            show();
    });
    connect(&controller_.state(), &ProjectState::changed, this, &MediaCopyDialog::follow);
}

QString MediaCopyDialog::fileText() const { return file_->text(); }
QString MediaCopyDialog::bytesText() const { return bytes_->text(); }
int MediaCopyDialog::permille() const { return bar_->value(); }

void MediaCopyDialog::follow()
{
    const std::optional<ProjectFile::Progress> copy = controller_.mediaCopyUnderWay();
    if (!copy) {
        showTimer_.stop();
        hide();
        return;
    }
    // Neither visible nor waiting means a copy has just begun, so a button left disabled by an
    // earlier cancel is enabled again. Later changes don't restart the timer; the delay counts
    // from the first one.
    if (!isVisible() && !showTimer_.isActive()) {
        cancel_->setEnabled(true);
        if (showTimer_.interval() == 0)
            show();
        else
            showTimer_.start();
    }
    // A disabled button means a cancel is pending, and its "Cancelando…" must not be overwritten.
    if (!copy->file.isEmpty() && cancel_->isEnabled())
        file_->setText(QStringLiteral("Arquivo: ") + copy->file);
    bytes_->setText(QStringLiteral("%1 de %2 copiados").arg(dataSize(copy->done), dataSize(copy->total)));
    // Multiplied before dividing: 3 of 8 bytes gives 3000 / 8 = 375, where 3 / 8 first would give
    // 0. A total of zero shows an empty bar instead of dividing by it.
    bar_->setValue(copy->total > 0 ? int(1000 * copy->done / copy->total) : 0);
}

// "Cancelar", Esc and closing the dialog all stop the copy; the dialog goes
// away when the controller says the copy ended.
void MediaCopyDialog::reject()
{
    if (!controller_.mediaCopyUnderWay())
        return QDialog::reject();
    controller_.cancelMediaCopy();
    cancel_->setEnabled(false);
    file_->setText(QStringLiteral("Cancelando…"));
}

} // namespace tvx
