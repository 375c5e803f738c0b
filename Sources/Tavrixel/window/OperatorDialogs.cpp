/*
 * Two modal questions to the operator, each blocking until it is answered and parented to
 * whichever window is active at the time.
 */
#include "window/OperatorDialogs.h"

#include "media/engine/MediaFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tvx {

bool askYesNo(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(message);
    // One role for both keeps them in this order on every desktop.
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    // With two action buttons Qt has no reject button to choose by itself, so Escape is tied to
    // this one.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> askImageFile(const QString &message)
{
    // Qt separates the patterns inside one filter by spaces and the filters by two semicolons.
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), message, QString(),
        QStringLiteral("Imagens (%1);;Todos os arquivos (*)").arg(MediaFiles::imagePatterns().join(' ')));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace tvx
