/*
 * Wraps a page's content in a padded, frameless scroll area that paints no background of its own,
 * and returns it without a parent, so the caller has to place it or delete it.
 */
#include "window/PageScroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

QScrollArea *pageScroll(QWidget *content, int padding)
{
    auto *inner = new QWidget;
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->addWidget(content);
    // Takes the spare height, so short content stays at the top.
    stack->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return scroll;
}

} // namespace tvx
