// The desk's boxes that put graphics on air and set how a goal is
// celebrated: graphics, line-up ticker, goal animation and jingles.

#include "football/views/FootballLiveView.h"

#include "controller/FootballController.h"
#include "football/views/SoundRow.h"
#include "graphics/views/LayerButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvx {

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a panel is added. A value outside the enumeration gets an empty label.
QString panelLabel(SportsPanel panel)
{
    switch (panel) {
    case SportsPanel::intro: return QStringLiteral("Apresentação");
    case SportsPanel::lineupHome: return QStringLiteral("Escalação mandante");
    case SportsPanel::lineupAway: return QStringLiteral("Escalação visitante");
    case SportsPanel::officials: return QStringLiteral("Arbitragem");
    case SportsPanel::crew: return QStringLiteral("Transmissão");
    case SportsPanel::summary: return QStringLiteral("Resumo / placar");
    case SportsPanel::penalties: return QStringLiteral("Pênaltis");
    case SportsPanel::stats: return QStringLiteral("Estatísticas");
    }
    return {};
}

// Scales the size the font has now, 10 pt to 8.5 pt, so a second call shrinks it again. The font
// must be sized in points: pointSizeF gives -1 for one sized in pixels.
void smaller(QWidget *w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    w->setFont(f);
}

} // namespace

QWidget *FootballLiveView::graphicsBox()
{
    auto [box, stack] = group(QStringLiteral("Grafismos"));
    // The lambdas copy the controller's address instead of capturing the view, so the controller
    // must outlive the buttons.
    FootballController *c = &c_;
    stack->addWidget(new LayerButton(
        QStringLiteral("placar  Ctrl+4"), c_.state(), [c] { return c->state().scorebugOn(); }, [c] { c->toggleScorebug(); }, box));

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    int i = 0;
    // The order here is the order on screen, two to a row: officials has index 3 and lands in row
    // 1, column 1.
    for (SportsPanel panel : {SportsPanel::intro, SportsPanel::lineupHome, SportsPanel::lineupAway, SportsPanel::officials,
                              SportsPanel::crew, SportsPanel::summary, SportsPanel::penalties, SportsPanel::stats}) {
        QPushButton *b = tinted(panelLabel(panel), fbcolor::grey, [c, panel] { c->showPanel(panel); });
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(b, i / 2, i % 2);
        // Kept with its panel so that the refresh below can recolour the button and panelButton
        // can find it.
        panels_.emplace_back(panel, b);
        ++i;
    }
    stack->addLayout(grid);
    // The state names a single panel or none, so at most one button is lit. An empty optional
    // equals no panel, which turns all of them grey.
    onRefresh([this] {
        const std::optional<SportsPanel> on = c_.state().sportsPanelOn();
        for (const auto &[panel, b] : panels_) {
            const bool lit = on == panel;
            // Recolouring sets a new style sheet, so it is done only when the lit state flips. On
            // the first pass the property does not exist yet and isValid is false, so every button
            // gets its colour.
            if (b->property("lit").isValid() && b->property("lit").toBool() == lit)
                continue;
            b->setProperty("lit", lit);
            setTint(b, lit ? fbcolor::red : fbcolor::grey);
        }
    });

    QPushButton *clear = button(QStringLiteral("Tirar painel, banner e animação  Ctrl+6"), [c] { c->hideSportsOverlays(); });
    clear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addWidget(clear);
    return box;
}

// Gives null for a panel without a button, and for every panel until graphicsBox has filled the
// list.
QPushButton *FootballLiveView::panelButton(SportsPanel panel) const
{
    for (const auto &[p, b] : panels_)
        if (p == panel)
            return b;
    return nullptr;
}

QWidget *FootballLiveView::tickerBox()
{
    auto [box, stack] = group(QStringLiteral("Escalação no rodapé (letreiro)"));
    // The choices of teams and players and the speed are written to the match through bindings.
    // Only the layer button below asks the controller to switch the ticker itself.
    stack->addWidget(labelled(QStringLiteral("Times"),
                              segmented<TickerTeams>(fbind::matchField(c_, &Match::tickerTeams),
                                                     {{TickerTeams::home, QStringLiteral("Mandante")},
                                                      {TickerTeams::away, QStringLiteral("Visitante")},
                                                      {TickerTeams::both, QStringLiteral("Os dois")}})));
    stack->addWidget(labelled(QStringLiteral("Mostrar"),
                              segmented<TickerContent>(fbind::matchField(c_, &Match::tickerContent),
                                                       {{TickerContent::starters, QStringLiteral("Titulares")},
                                                        {TickerContent::reserves, QStringLiteral("Reservas")},
                                                        {TickerContent::all, QStringLiteral("Todos")}})));
    stack->addWidget(slider(QStringLiteral("Velocidade"), fbind::matchField(c_, &Match::tickerSpeed), 40, 300,
                            QStringLiteral("%.0f px/s")));
    FootballController *c = &c_;
    // The first lambda reads from the state whether the ticker is on, the second asks the
    // controller to toggle it; the button is given no copy of that state.
    stack->addWidget(new LayerButton(
        QStringLiteral("escalação no rodapé"), c_.state(), [c] { return c->state().lineupTickerOn(); },
        [c] { c->toggleLineupTicker(); }, box));
    stack->addWidget(caption(
        QStringLiteral("Bom para o 2º tempo: revisa quem está em campo (já com as substituições) ou mostra os reservas.")));
    return box;
}

QWidget *FootballLiveView::goalBox()
{
    auto [box, stack] = group(QStringLiteral("Animação de gol e vinhetas"));
    // One theme binding serves the whole box. Each field binding narrows it to a single member, so
    // a write passes through the theme to the match and the other settings are kept.
    const Binding<SportsTheme> theme = fbind::theme(c_);
    stack->addWidget(labelled(QStringLiteral("Animação de gol"),
                              segmented<GoalAnimStyle>(bind::field(theme, &SportsTheme::goalStyle),
                                                       {{GoalAnimStyle::scorebug, QStringLiteral("No placar")},
                                                        {GoalAnimStyle::fullscreen, QStringLiteral("Tela cheia")},
                                                        {GoalAnimStyle::off, QStringLiteral("Desligada")}})));
    auto *text = new QHBoxLayout;
    text->addWidget(new QLabel(QStringLiteral("Texto"), box));
    QLineEdit *word = lineEdit(bind::field(theme, &SportsTheme::goalText), QStringLiteral("GOOOL"));
    word->setFixedWidth(140);
    text->addWidget(word);
    text->addStretch(1);
    FootballController *c = &c_;
    // Held in a member because the refresh below enables and disables it.
    test_ = button(QStringLiteral("Testar"), [c] { c->testGoalAnimation(); });
    text->addWidget(test_);
    stack->addLayout(text);
    stack->addWidget(caption(QStringLiteral("No placar: o \"GOOOL\" passa na metade do time que marcou e vira o número "
                                            "novo. Os \"O\" viram bolas rolando.")));

    // Makes the clearing action for either jingle; the pointer to member says which path to empty.
    // The theme is read when the action runs, not when the box is built, so settings changed in
    // between are not undone.
    const auto clearing = [theme](std::optional<QString> SportsTheme::*member) {
        return [theme, member] {
            SportsTheme t = theme();
            t.*member = std::nullopt;
            theme.write(t);
        };
    };
    // The argument of chooseSound picks the jingle: true for the goal, false for the opening
    // below.
    goalSound_ = new SoundRow(
        QStringLiteral("Vinheta do gol"), [c] { c->chooseSound(true); }, clearing(&SportsTheme::goalSoundPath),
        [c] { c->playGoalSound(); }, box);
    introSound_ = new SoundRow(
        QStringLiteral("Vinheta de abertura"), [c] { c->chooseSound(false); }, clearing(&SportsTheme::introSoundPath),
        [c] { c->playIntroSound(); }, box);
    stack->addWidget(goalSound_);
    stack->addWidget(introSound_);
    stack->addWidget(toggle(new WrappingCheckBox(QStringLiteral("Tocar a abertura junto com o painel Apresentação")),
                            bind::field(theme, &SportsTheme::playIntroWithPanel)));
    // The volume is stored as a fraction from 0 to 1 and shown with two decimals, so half volume
    // reads "0.50".
    stack->addWidget(slider(QStringLiteral("Volume"), bind::field(theme, &SportsTheme::soundVolume), 0, 1,
                            QStringLiteral("%.2f")));
    QPushButton *stop = button(QStringLiteral("Parar áudio"), [c] { c->stopJingles(); });
    smaller(stop);
    stack->addWidget(stop, 0, Qt::AlignLeft);
    stack->addWidget(caption(QStringLiteral("O áudio sai pela saída de som padrão do computador (configurações de som do sistema).")));

    // The sound rows are built with actions only, not with a binding, so the paths are handed to
    // them on each refresh. That is how a chosen or cleared file shows up in its row.
    onRefresh([this] {
        const SportsTheme &t = c_.state().match().theme;
        // The test can be pressed only while goalAnimationNeeds() reports nothing.
        test_->setEnabled(!c_.goalAnimationNeeds());
        goalSound_->setPath(t.goalSoundPath);
        introSound_->setPath(t.introSoundPath);
    });
    return box;
}

} // namespace tvx
