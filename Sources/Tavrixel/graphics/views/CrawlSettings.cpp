/*
 * Builds the crawl's editing form and its restart button. Text and speed go through their own
 * LayersState setters, while the label is a field of the GlobalStyle record. The button holds no
 * value and calls the controller directly.
 */
#include "graphics/views/CrawlSettings.h"

#include "graphics/views/ControllerBindings.h"
#include "widgets/LabeledSlider.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

CrawlSettings::CrawlSettings(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);

    QPlainTextEdit *text = textEditor(bind::controllerField(controller.layers(), &LayersState::crawlText, &LayersState::setCrawlText));
    text->setFixedHeight(70);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgba(128,128,128,0.3); border-radius: 4px; }"));
    stack->addWidget(text);
    // Typing here rewrites the whole GlobalStyle record with the new label, starting from its
    // current state, so its other fields keep their values.
    stack->addWidget(lineEdit(bind::field(bind::global(controller), &GlobalStyle::crawlLabel),
                              QStringLiteral("Rótulo (vazio = sem rótulo)")));
    stack->addWidget(slider(QStringLiteral("Velocidade"),
                            bind::controllerField(controller.layers(), &LayersState::crawlSpeed, &LayersState::setCrawlSpeed),
                            40, 400, QStringLiteral("%.0f px/s")));
    auto *restart = new QPushButton(QStringLiteral("Reiniciar do começo"), this);
    QFont small = restart->font();
    // Scales from the button's own font, so a 10 pt font gives 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    restart->setFont(small);
    // Qt drops this connection when either the button or the controller is destroyed.
    connect(restart, &QPushButton::clicked, &controller, &LowerThirdsController::restartCrawl);
    stack->addWidget(restart, 0, Qt::AlignLeft);

    follow(controller);
    refresh();
}

} // namespace tvx
