/*
 * Builds the match settings page and ties its controls to the controller's match through bindings,
 * so the match data itself is not stored here. Edits go out through a binding or a controller
 * call, and the functions handed to onRefresh carry the match back to the widgets. The one choice
 * held here is target_, the graphic being placed: the sliders, the preset buttons, the reset and
 * the on-air button look it up when they are used. It has to change through setTarget, which also
 * refreshes the page.
 */
#include "football/views/FootballMatchView.h"

#include "controller/FootballController.h"
#include "football/views/OfficialsEditor.h"
#include "widgets/ColorRow.h"
#include "widgets/FlowRow.h"
#include "widgets/FontPicker.h"
#include "widgets/LabeledSlider.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The number of a target is taken as the number of its panel, so PlaceTarget and SportsPanel must
// keep the same order for the targets before the banner. The banner has no panel and gives
// nullopt.
std::optional<SportsPanel> panelOf(PlaceTarget target)
{
    if (target == PlaceTarget::banner)
        return std::nullopt;
    return SportsPanel(int(target));
}

// Scales from the font the widget has now, so it should run once per widget: 10 pt becomes 8.5 pt,
// and a second call would make it about 7.2 pt.
void smaller(QWidget *w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    w->setFont(f);
}

} // namespace

FootballMatchView::FootballMatchView(FootballController &c, QWidget *parent) : FootballForm(c, parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(matchBox());
    stack->addWidget(placementBox());

    auto [refs, refStack] = group(QStringLiteral("Arbitragem"));
    officials_ = new OfficialsEditor(fbind::matchField(c, &Match::officials), QStringLiteral("Função"), refs);
    refStack->addWidget(officials_);
    stack->addWidget(refs);
    auto [crew, crewStack] = group(QStringLiteral("Equipe de transmissão"));
    crew_ = new OfficialsEditor(fbind::matchField(c, &Match::crew), QStringLiteral("Função (Narração…)"), crew);
    crewStack->addWidget(crew_);
    stack->addWidget(crew);
    // The two editors keep their own rows and refreshers, so the form has to pass its refresh on.
    // An entry added or removed in an editor is only written to the match; its row appears or goes
    // when this runs.
    onRefresh([this] {
        officials_->refresh();
        crew_->refresh();
    });

    stack->addWidget(lookBox());
    stack->addStretch(1);
    // Comes last because the refresh functions use widgets made by the boxes above, and the clock
    // note has no text until then.
    refresh();
}

QWidget *FootballMatchView::matchBox()
{
    auto [box, stack] = group(QStringLiteral("Partida"));
    stack->addWidget(lineEdit(fbind::matchField(c_, &Match::competition), QStringLiteral("Competição")));
    stack->addWidget(lineEdit(fbind::matchField(c_, &Match::venue), QStringLiteral("Local (estádio, cidade)")));
    stack->addWidget(lineEdit(fbind::matchField(c_, &Match::dateText), QStringLiteral("Data / horário")));
    stack->addWidget(lineEdit(fbind::matchField(c_, &Match::summaryTitle),
                              QStringLiteral("Título do resumo (vazio = automático)")));
    half_ = stepper(fbind::matchField(c_, &Match::halfLength), 5, 60, QStringLiteral("Cada tempo: "),
                    QStringLiteral(" min"));
    extra_ = stepper(fbind::matchField(c_, &Match::extraLength), 1, 30, QStringLiteral("Prorrogação: "),
                     QStringLiteral(" min cada"));
    stack->addWidget(half_, 0, Qt::AlignLeft);
    stack->addWidget(extra_, 0, Qt::AlignLeft);
    stack->addWidget(toggle(new WrappingCheckBox(QStringLiteral("Relógio zera a cada tempo (padrão Brasil)")),
                            fbind::matchField(c_, &Match::clockPerHalf)));
    note_ = caption(QString());
    stack->addWidget(note_);
    // The note follows the clock rule and both lengths. With halves of 45 and extra time of 15, a
    // clock per half reads "0 a 45" and "0 a 15", while a running clock reads "começa em 45:00"
    // and leaves the extra length out.
    onRefresh([this] {
        const Match &m = c_.state().match();
        note_->setText(m.clockPerHalf ? QStringLiteral("2º tempo conta de 0 a %1; prorrogação de 0 a %2. Lances: 12' 2T.")
                                            .arg(m.halfLength)
                                            .arg(m.extraLength)
                                      : QStringLiteral("Contagem corrida: 2º tempo começa em %1:00.").arg(m.halfLength));
    });
    auto *buttons = new FlowRow;
    // The buttons' functions run long after this method has returned, so they hold a copy of this
    // pointer and no reference to a local.
    FootballController *c = &c_;
    for (QPushButton *b : {button(QStringLiteral("Nova partida (mantém os times)"), [c] { c->newMatchKeepingTeams(); }),
                           button(QStringLiteral("Inverter mandante/visitante"), [c] { c->swapTeams(); })}) {
        smaller(b);
        buttons->addWidget(b);
    }
    stack->addLayout(buttons);
    return box;
}

QWidget *FootballMatchView::placementBox()
{
    auto [box, stack] = group(QStringLiteral("Posição e tamanho dos grafismos"));
    std::vector<std::pair<PlaceTarget, QString>> targets;
    // Walks the enum by number, which needs the targets to run from 0 without gaps. A target
    // numbered after banner would not be offered in the picker.
    for (int i = 0; i <= int(PlaceTarget::banner); ++i)
        targets.emplace_back(PlaceTarget(i), label(PlaceTarget(i)));
    stack->addWidget(labelled(QStringLiteral("Grafismo"),
                              picker<PlaceTarget>({[this] { return target_; },
                                                   [this](const PlaceTarget &t) { setTarget(t); }},
                                                  targets)));
    // The sliders read the graphic being placed when they are read.
    const auto place = [this](double Placement::*member) {
        // placeBinding copies target_ when it is called. Calling it anew for each read and write
        // keeps the sliders on the picked graphic; one binding made here would stay on the graphic
        // chosen at construction.
        return Binding<double>{[this, member] { return placeBinding(member)(); },
                               [this, member](const double &v) { placeBinding(member).write(v); }};
    };
    placeSliders_[0] = slider(QStringLiteral("Tamanho"), place(&Placement::scale), 0.3, 1.5, QStringLiteral("%.2f"));
    placeSliders_[1] = slider(QStringLiteral("Horizontal"), place(&Placement::x), 0, 1, QStringLiteral("%.2f"));
    placeSliders_[2] = slider(QStringLiteral("Vertical"), place(&Placement::y), 0, 1, QStringLiteral("%.2f"));
    for (LabeledSlider *s : placeSliders_)
        stack->addWidget(s);
    // Three a row, so the box fits the inspector's column.
    auto *row = new QGridLayout;
    int placed = 0;
    // A coordinate left as nullopt is not touched: "Esquerda" on a graphic at 0.5, 0.82 moves it
    // to 0.28, 0.82, whereas "Centro" sets both.
    const std::pair<QString, std::pair<std::optional<double>, std::optional<double>>> moves[] = {
        {QStringLiteral("Centro"), {0.5, 0.5}},     {QStringLiteral("Embaixo"), {0.5, 0.82}},
        {QStringLiteral("Em cima"), {0.5, 0.2}},    {QStringLiteral("Esquerda"), {0.28, std::nullopt}},
        {QStringLiteral("Direita"), {0.72, std::nullopt}}};
    for (const auto &[text, to] : moves) {
        // The array is gone by the time of a click, so each button keeps its own copy of the pair.
        const auto xy = to;
        QPushButton *b = button(text, [this, xy] { set(xy.first, xy.second); });
        smaller(b);
        // The index gives row and column: "Esquerda", index 3, opens the second row, and the reset
        // button after the loop takes index 5, row 1, column 2.
        row->addWidget(b, placed / 3, placed % 3);
        ++placed;
    }
    QPushButton *reset = button(QStringLiteral("Padrão"), [this] { c_.resetPlacement(target_); });
    smaller(reset);
    row->addWidget(reset, placed / 3, placed % 3);
    stack->addLayout(row);
    QPushButton *show = button(QStringLiteral("Mostrar no ar para ajustar"), [this] { showOnAir(); });
    smaller(show);
    stack->addWidget(show, 0, Qt::AlignLeft);
    return box;
}

QWidget *FootballMatchView::lookBox()
{
    auto [box, stack] = group(QStringLiteral("Visual dos grafismos de futebol"));
    const Binding<SportsTheme> theme = fbind::theme(c_);
    stack->addWidget(colorRow(QStringLiteral("Vidro dos painéis"), bind::field(theme, &SportsTheme::panelColor)));
    stack->addWidget(colorRow(QStringLiteral("Destaque"), bind::field(theme, &SportsTheme::accentColor)));
    stack->addWidget(colorRow(QStringLiteral("Texto"), bind::field(theme, &SportsTheme::textColor)));
    stack->addWidget(colorRow(QStringLiteral("Caixa do placar"), bind::field(theme, &SportsTheme::scoreBoxColor)));
    stack->addWidget(colorRow(QStringLiteral("Número do placar"), bind::field(theme, &SportsTheme::scoreTextColor)));
    stack->addWidget(colorRow(QStringLiteral("Vidro do relógio"), bind::field(theme, &SportsTheme::clockColor)));
    stack->addWidget(fontPicker(QStringLiteral("Fonte forte"), bind::field(theme, &SportsTheme::boldFont)));
    stack->addWidget(fontPicker(QStringLiteral("Fonte normal"), bind::field(theme, &SportsTheme::regularFont)));
    stack->addWidget(slider(QStringLiteral("Tamanho placar"), bind::field(theme, &SportsTheme::scorebugScale), 0.6, 1.6,
                            QStringLiteral("%.2f")));
    stack->addWidget(slider(QStringLiteral("Duração anim."), bind::field(theme, &SportsTheme::animSeconds), 0.3, 2.5,
                            QStringLiteral("%.1f s")));
    stack->addWidget(caption(QStringLiteral("A transparência das cores (no seletor de cor) controla o efeito vidro.")));
    stack->addWidget(button(QStringLiteral("Restaurar visual padrão"), [this] { restoreLook(); }), 0, Qt::AlignLeft);
    return box;
}

// The target is not part of the match, so the refresh is called here to bring the sliders to the
// numbers of the new graphic.
void FootballMatchView::setTarget(PlaceTarget target)
{
    target_ = target;
    refresh();
}

// The binding keeps the target of this moment and the controller, not the view, so a later
// setTarget does not redirect it.
Binding<double> FootballMatchView::placeBinding(double Placement::*member)
{
    FootballController *c = &c_;
    const PlaceTarget target = target_;
    return {[c, target, member] { return c->state().match().theme.placement(target).*member; },
            [c, target, member](const double &v) {
                // Starts from the placement as it is at the write, so the other two numbers keep
                // their latest values.
                Placement p = c->state().match().theme.placement(target);
                p.*member = v;
                c->setPlacement(target, p);
            }};
}

void FootballMatchView::set(std::optional<double> x, std::optional<double> y)
{
    Placement p = c_.state().match().theme.placement(target_);
    p.x = x.value_or(p.x);
    p.y = y.value_or(p.y);
    c_.setPlacement(target_, p);
}

void FootballMatchView::showOnAir()
{
    if (const auto panel = panelOf(target_)) {
        // A panel that is already on is left alone, so pressing the button again makes no second
        // showPanel call.
        if (c_.state().sportsPanelOn() != panel)
            c_.showPanel(*panel);
        return;
    }
    // The banner needs an event to show, and the last one in the match is used. Without events
    // nothing happens, as back() must not be called on an empty vector.
    const Match &m = c_.state().match();
    if (!m.events.empty())
        c_.showBanner(c_.banner(m.events.back()), 0);
}

// Starts from a default theme and carries over the members that are not look: the placements and
// the two sound paths. The score size and the animation time do return to their defaults. A new
// theme member that should survive a restore has to be copied here too.
void FootballMatchView::restoreLook()
{
    const SportsTheme &now = c_.state().match().theme;
    SportsTheme look;
    look.placements = now.placements;
    look.goalSoundPath = now.goalSoundPath;
    look.introSoundPath = now.introSoundPath;
    fbind::theme(c_).write(look);
}

} // namespace tvx
