#include "window/LeftRail.h"

#include "controller/AppController.h"
#include "graphics/views/OperatorPreview.h"
#include "widgets/SectionTitle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

LeftRail::LeftRail(AppController &controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leftRail"));
    setFixedWidth(320);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 16, 12, 16);
    stack->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new SectionTitle(QStringLiteral("Programa")), 1);
    auto *clearAll = new QPushButton(QStringLiteral("Limpar tudo"));
    clearAll->setToolTip(QStringLiteral("Tira do ar todos os grafismos"));
    AppController *c = &controller;
    connect(clearAll, &QPushButton::clicked, c, [c] { c->clearAll(); });
    heading->addWidget(clearAll);
    stack->addLayout(heading);
    if (controller.renderer())
        stack->addWidget(OperatorPreview::forController(controller));
    stack->addStretch(1);
}

} // namespace tvx
