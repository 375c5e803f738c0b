/*
 * Builds the live desk as one column of boxes and keeps it in step with the match. Buttons call
 * the controller and settings write through bindings; the state's change signal then runs the
 * refresh callbacks, which read the result back into the widgets. The boxes have to be built
 * before the first refresh, because the callbacks use the widgets made there. The chosen side and
 * player belong to this view and not to the match, so the view refreshes itself when they change.
 * The clock text follows the wall time, so a timer redraws it between published changes.
 */
#include "football/views/FootballLiveView.h"

#include "controller/FootballController.h"
#include "football/views/ScoreStepper.h"
#include "football/views/StatsControlBox.h"
#include "football/views/SubstitutionBox.h"
#include "football/EventLabel.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlowRow.h"
#include "widgets/LabeledSlider.h"
#include "widgets/NamePicker.h"
#include "widgets/ShownText.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

namespace {

// Kicks scored, missed, scored give "● ✕ ●"; no kicks give an empty text.
QString marks(const std::vector<bool> &kicks)
{
    QStringList out;
    for (bool scored : kicks)
        out << (scored ? QStringLiteral("●") : QStringLiteral("✕"));
    return out.join(QLatin1Char(' '));
}

} // namespace

FootballLiveView::FootballLiveView(FootballController &c, PageServices services, QWidget *parent)
    : FootballForm(c, parent), services_(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The order of these calls is the order of the boxes on screen, from top to bottom.
    column->addWidget(scoreBox());
    column->addWidget(clockBox());
    column->addWidget(graphicsBox());
    column->addWidget(tickerBox());
    column->addWidget(eventsBox());
    subs_ = new SubstitutionBox(c, this);
    column->addWidget(subs_);
    column->addWidget(goalBox());
    stats_ = new StatsControlBox(c, this);
    column->addWidget(stats_);
    column->addWidget(penaltiesBox());
    column->addWidget(logBox());
    // Takes up the spare height, so the boxes stay at the top when the view is taller than they
    // are.
    column->addStretch(1);

    tick_ = new QTimer(this);
    // Four redraws a second, so a new second shows about a quarter of a second late at worst.
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &FootballLiveView::refreshClock);
    // Registered after the boxes and the timer exist: these three calls use the clock label, the
    // start button, the timer, the player box and the remote label without checking for null.
    onRefresh([this] {
        refreshClock();
        updateTicking();
        refreshPlayers();
    });
    // Fills the widgets for the first time. The view is not visible yet, so this pass never starts
    // the timer; showEvent does that.
    refresh();
}

QString FootballLiveView::eventLine(const Match &match, const MatchEvent &event)
{
    const QString club = fbtext::shortName(match, event.side);
    // One substitution event can hold several changes. Each pair names the player coming in first,
    // as in "Sub. ABC: Novo ↔ Antigo, Outro ↔ Titular".
    if (event.kind == EventKind::substitution) {
        QStringList pairs;
        for (const SubPair &p : event.subPairs())
            pairs << shown::head(p.inName) + QStringLiteral(" ↔ ") + shown::head(p.outName);
        return QStringLiteral("Sub. ") + club + QStringLiteral(": ") + pairs.join(QStringLiteral(", "));
    }
    QString line = eventLabel(event.kind) + QLatin1Char(' ') + club;
    // Without a player the line ends after the club, with no dash left hanging.
    if (!event.playerName.isEmpty())
        line += QStringLiteral(" — ") + shown::head(event.playerName);
    return line;
}

// ---- score and clock ---------------------------------------------------------

QWidget *FootballLiveView::scoreBox()
{
    auto *box = new QGroupBox(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(14);
    row->addStretch(1);
    row->addWidget(new ScoreStepper(c_, Side::home, box));
    auto *times = new QLabel(QStringLiteral("×"), box);
    QFont f = times->font();
    f.setPixelSize(26);
    f.setBold(true);
    times->setFont(f);
    row->addWidget(times);
    row->addWidget(new ScoreStepper(c_, Side::away, box));
    row->addStretch(1);
    return box;
}

QWidget *FootballLiveView::clockBox()
{
    auto [box, stack] = group(QStringLiteral("Relógio de jogo  Ctrl+5"));
    auto *top = new QHBoxLayout;
    clock_ = new QLabel(box);
    // In a fixed-width font the digits are equally wide, so the text does not shift as the clock
    // counts.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(34);
    f.setBold(true);
    clock_->setFont(f);
    top->addWidget(clock_);
    top->addStretch(1);
    start_ = tinted(QString(), fbcolor::green, [this] { c_.toggleMatchClock(); });
    // As wide as its wider text, so it never cuts one nor jumps between them.
    int startWidth = 90;
    for (const auto &[text, icon] : {std::pair{QStringLiteral("Iniciar"), QStringLiteral("play.fill")},
                                     std::pair{QStringLiteral("Pausar"), QStringLiteral("pause.fill")}}) {
        // Tries on both faces and keeps the wider size hint, at least 90. The button is left
        // showing "Pausar" until the first refreshClock gives it the face that fits the match.
        start_->setText(text);
        start_->setIcon(symbol(icon, Qt::white));
        startWidth = std::max(startWidth, start_->sizeHint().width());
    }
    start_->setMinimumWidth(startWidth);
    start_->setMinimumHeight(34);
    top->addWidget(start_);
    stack->addLayout(top);

    std::vector<std::pair<MatchPeriod, QString>> periods;
    // Listed in playing order, which is the order handed to the picker.
    for (MatchPeriod p : {MatchPeriod::preGame, MatchPeriod::first, MatchPeriod::halftime, MatchPeriod::second,
                          MatchPeriod::extra1, MatchPeriod::extra2, MatchPeriod::penalties, MatchPeriod::fullTime})
        periods.emplace_back(p, periodName(p));
    FootballController *c = &c_;
    // Reads the field directly but writes through setPeriod, so the controller takes part in a
    // change of period instead of just having the field overwritten.
    period_ = picker<MatchPeriod>({[c] { return c->state().match().period; },
                                   [c](const MatchPeriod &p) { c->setPeriod(p); }},
                                  periods);
    stack->addWidget(labelled(QStringLiteral("Período"), period_));

    // Goes on in a second line rather than widen the desk past its column.
    auto *adjust = new FlowRow;
    // The second value is the shift in seconds that adjustClock receives; negative ones turn the
    // clock back.
    const std::pair<const char *, double> steps[] = {{"−1 min", -60}, {"−10 s", -10}, {"+10 s", 10}, {"+1 min", 60}};
    for (const auto &[text, seconds] : steps) {
        // The lambda captures this plain copy, as capturing a structured binding itself needs
        // C++20.
        const double s = seconds;
        QPushButton *b = button(QString::fromUtf8(text), [c, s] { c->adjustClock(s); });
        QFont small = b->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        b->setFont(small);
        adjust->addWidget(b);
    }
    QPushButton *zero = button(QStringLiteral("Zerar"), [c] { c->resetPeriodClock(); });
    // Borrows the reduced font of the first step button, so the loop above must already have
    // filled the row.
    zero->setFont(adjust->itemAt(0)->widget()->font());
    adjust->addWidget(zero);
    adjust->setAlignment(zero, Qt::AlignRight);
    stack->addLayout(adjust);

    // With a value of 4 the box reads "Acréscimo: +4".
    stoppage_ = stepper(fbind::matchField(c_, &Match::stoppage), 0, 30, QStringLiteral("Acréscimo: +"), QString());
    stack->addWidget(stoppage_, 0, Qt::AlignLeft);
    return box;
}

void FootballLiveView::refreshClock()
{
    const Match &m = c_.state().match();
    // The text is worked out from the match and the present wall time, so a timer tick needs no
    // change to the match.
    clock_->setText(m.clockText(services_.wallDate()));
    clock_->setStyleSheet(m.clockRunning ? QStringLiteral("color: rgb(52,168,83);") : QString());
    const bool running = m.clockRunning;
    // The timer calls this four times a second, so the text, icon and style sheet of the button
    // are set only when the clock starts or stops. Before the first pass the property is not
    // valid, so that pass goes on even with a stopped clock.
    if (start_->property("running").isValid() && start_->property("running").toBool() == running)
        return;
    start_->setProperty("running", running);
    start_->setText(running ? QStringLiteral("Pausar") : QStringLiteral("Iniciar"));
    start_->setIcon(symbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::white));
    setTint(start_, running ? fbcolor::orange : fbcolor::green);
}

// The clock text redraws itself only while the clock runs on a page in view.
void FootballLiveView::updateTicking()
{
    const bool want = c_.state().match().clockRunning && isVisible();
    // Starting an active timer would begin its interval afresh, and this runs on every refresh, so
    // a running timer is left alone.
    if (want && !tick_->isActive())
        tick_->start();
    else if (!want && tick_->isActive())
        tick_->stop();
}

bool FootballLiveView::clockTicking() const { return tick_->isActive(); }

void FootballLiveView::showEvent(QShowEvent *)
{
    // The timer does not run while the page is hidden, so the text may be old. It is drawn at once
    // instead of waiting for the first tick.
    refreshClock();
    updateTicking();
}

// Qt clears the visible state before it sends this event, so isVisible() is already false and the
// timer stops even while the match clock runs on.
void FootballLiveView::hideEvent(QHideEvent *) { updateTicking(); }

// ---- goals and cards ---------------------------------------------------------

QWidget *FootballLiveView::eventsBox()
{
    auto [box, stack] = group(QStringLiteral("Gols e cartões"));
    // Bound to the view's own side_ rather than to the match, so no change signal follows a press;
    // setSide does the refresh.
    stack->addWidget(sidePicker({[this] { return side_; }, [this](const Side &s) { setSide(s); }}));

    player_ = new NamePicker(18, box);
    WheelGuard::guard(player_);
    // The activated signal comes only from a choice made by the user, not from the setCurrentIndex
    // call in refreshPlayers. The first entry has no id, so choosing it means no player.
    connect(player_, &QComboBox::activated, this, [this](int i) {
        const QVariant v = player_->itemData(i);
        playerID_ = v.isValid() && !v.isNull() ? std::optional<QUuid>(v.toUuid()) : std::nullopt;
    });
    stack->addWidget(labelled(QStringLiteral("Jogador"), player_));

    // Long names take two lines, cut with "…", instead of widening the desk.
    auto *remote = new ElidedLabel(box);
    remote->setMaxLines(2);
    // refreshPlayers casts this member back to ElidedLabel, so it must go on pointing to one.
    remote_ = remote;
    remote_->setFont(view::captionFont());
    remote_->setStyleSheet(QStringLiteral("color: rgb(242,140,40);"));
    stack->addWidget(remote_);

    auto *buttons = new FlowRow;
    FootballController *c = &c_;
    // Makes one click action per kind of goal. It captures the view, so the side and player are
    // read at the click and not when the box is built.
    const auto goal = [this, c](EventKind kind) { return [this, c, kind] { c->addGoal(side_, playerID_, kind); }; };
    QPushButton *gol = tinted(QStringLiteral("⚽︎ GOL"), fbcolor::green, goal(EventKind::goal));
    gol->setMinimumHeight(34);
    buttons->addWidget(gol);
    buttons->addWidget(button(QStringLiteral("Pênalti"), goal(EventKind::penaltyGoal)));
    QPushButton *own = button(QStringLiteral("Contra"), goal(EventKind::ownGoal));
    own->setToolTip(QStringLiteral("Gol contra: escolha o time e o jogador que fez contra; o gol vai para o adversário."));
    buttons->addWidget(own);
    // The last argument tells the cards apart: false is yellow, true is red.
    QPushButton *yellow = tinted(QStringLiteral("Amarelo"), fbcolor::yellow, [this, c] { c->addCard(side_, playerID_, false); });
    buttons->addWidget(yellow);
    buttons->setAlignment(yellow, Qt::AlignRight);
    buttons->addWidget(tinted(QStringLiteral("Vermelho"), fbcolor::red, [this, c] { c->addCard(side_, playerID_, true); }));
    stack->addLayout(buttons);

    stack->addWidget(toggle(new WrappingCheckBox(QStringLiteral("Mostrar o banner no ar ao registrar")),
                            bind::controllerField(c_.state(), &FootballState::autoShowEvents,
                                                  &FootballState::setAutoShowEvents)));
    // Whole seconds: what the value text shows is what the banner waits.
    const Binding<SportsTheme> theme = fbind::theme(c_);
    Binding<double> seconds{[theme] { return theme().bannerSeconds; },
                            [theme](const double &v) {
                                SportsTheme t = theme();
                                // Rounds first and then clamps: 4.6 becomes 5 and 27 becomes 20.
                                // Infinity and NaN become 0, since clamping would let a NaN
                                // through.
                                const double whole = std::isfinite(v) ? std::clamp(std::round(v), 0.0, 20.0) : 0.0;
                                // Dragging a slider passes through fractions. With 5 stored, a
                                // move to 4.8 rounds to 5 again and publishes nothing.
                                if (t.bannerSeconds == whole)
                                    return;
                                t.bannerSeconds = whole;
                                theme.write(t);
                            }};
    bannerTime_ = slider(QStringLiteral("Tempo do banner"), seconds, 0, 20, QStringLiteral("%.0f s"));
    stack->addWidget(bannerTime_);
    stack->addWidget(caption(QStringLiteral("Tempo 0 = o banner fica até você tirar.")));
    return box;
}

void FootballLiveView::setSide(Side side)
{
    // Pressing the side already chosen must not drop the player picked for it.
    if (side == side_)
        return;
    side_ = side;
    // A player chosen for one side is never passed with the other.
    playerID_.reset();
    // A full refresh and not just refreshPlayers, because the side buttons also have to follow
    // when the side is set from code.
    refresh();
}

void FootballLiveView::setPlayerID(const std::optional<QUuid> &id)
{
    playerID_ = id;
    // The choice did not come from the player box, so the box has to be brought into line with it.
    refreshPlayers();
}

void FootballLiveView::refreshPlayers()
{
    const Match &m = c_.state().match();
    // The two lists run in parallel, one id for each text. Entry 0 stands for no player and holds
    // an empty QVariant.
    QStringList texts{QStringLiteral("— sem nome —")};
    QVariantList ids{QVariant()};
    for (const Player &p : m.team(side_).players) {
        texts << fbtext::player(p) + (p.starter ? QString() : QStringLiteral("  (reserva)"));
        ids << QVariant::fromValue(p.id);
    }
    // The entries are replaced on every refresh; the blocker keeps the signals this causes from
    // reaching listeners as if the selection had been changed by hand.
    const QSignalBlocker block(player_);
    static_cast<NamePicker *>(player_)->setEntries(texts, ids);
    // findData gives -1 for an id that is not in the list; this is raised to entry 0 below, as an
    // index of -1 would leave the box blank.
    const int at = playerID_ ? player_->findData(QVariant::fromValue(*playerID_)) : 0;
    player_->setCurrentIndex(std::max(at, 0));

    const QMap<Side, QUuid> &picked = c_.state().pickedPlayer();
    QStringList entries;
    for (Side s : {Side::home, Side::away}) {
        if (!picked.contains(s))
            continue;
        // A picked id that the team no longer holds is left out. Otherwise an entry reads like
        // "ABC 7  Nome", with the home team first.
        if (const auto p = m.team(s).player(picked.value(s)))
            entries << shown::head(m.team(s).short_) + QLatin1Char(' ') + fbtext::player(*p);
    }
    remote_->setVisible(!picked.isEmpty());
    static_cast<ElidedLabel *>(remote_)->setFullText(QStringLiteral("No controle: ")
                                                    + entries.join(QStringLiteral("  ·  ")));
}

// ---- shoot-out and log -------------------------------------------------------

QWidget *FootballLiveView::penaltyRow(Side side, QLabel *&marksLabel)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *name = new ElidedLabel(row);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The same width in both rows lines up the marks of the two teams, whatever their
    // abbreviations.
    name->setFixedWidth(60);
    h->addWidget(name);
    // A long shoot-out is cut with "…" and told whole in the tooltip.
    auto *shown = new ElidedLabel(row);
    view::setSecondary(shown);
    // Hands the label to the caller through the reference, into homeMarks_ or awayMarks_. The
    // refresh below uses its own copy of the pointer.
    marksLabel = shown;
    h->addWidget(shown, 1);
    FootballController *c = &c_;
    h->addWidget(button(QStringLiteral("Converteu"), [c, side] { c->addPenalty(side, true); }));
    h->addWidget(button(QStringLiteral("Perdeu"), [c, side] { c->addPenalty(side, false); }));
    QPushButton *undo = button(QString(), [c, side] { c->undoPenalty(side); }, QStringLiteral("arrow.uturn.backward"));
    undo->setToolTip(QStringLiteral("Desfazer última cobrança"));
    h->addWidget(undo);
    // The buttons only tell the controller about a kick; the marks change when the state publishes
    // and this callback reads the kicks again.
    onRefresh([this, side, name, shown] {
        const Match &m = c_.state().match();
        name->setFullText(fbtext::shortName(m, side));
        shown->setFullText(marks(side == Side::home ? m.homePens : m.awayPens));
    });
    return row;
}

QWidget *FootballLiveView::penaltiesBox()
{
    auto [box, stack] = group(QStringLiteral("Disputa de pênaltis"));
    stack->addWidget(penaltyRow(Side::home, homeMarks_));
    stack->addWidget(penaltyRow(Side::away, awayMarks_));
    FootballController *c = &c_;
    QPushButton *reset = button(QStringLiteral("Zerar pênaltis"), [c] { c->resetPenalties(); });
    QFont small = reset->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    reset->setFont(small);
    stack->addWidget(reset, 0, Qt::AlignLeft);
    return box;
}

QWidget *FootballLiveView::logBox()
{
    auto [box, stack] = group(QStringLiteral("Lances registrados"));
    stack->setSpacing(6);
    // Kept as the parent for the rows that refreshLog creates later.
    log_ = box;
    logEmpty_ = new QLabel(QStringLiteral("Nenhum lance ainda."), box);
    view::setSecondary(logEmpty_);
    stack->addWidget(logEmpty_);
    // The rows have a layout of their own, so refreshLog can empty it without removing the label
    // for an empty log.
    logRows_ = new QVBoxLayout;
    logRows_->setSpacing(6);
    stack->addLayout(logRows_);
    onRefresh([this] { refreshLog(); });
    return box;
}

void FootballLiveView::refreshLog()
{
    const Match &m = c_.state().match();
    QStringList shown;
    // Walks backwards to put the newest event first. The id tells apart two events with the same
    // text, and the text makes a renamed player or club count as a change.
    for (auto e = m.events.rbegin(); e != m.events.rend(); ++e)
        shown << e->id.toString() + e->minute + eventLine(m, *e);
    // The form refreshes on every published change, so the rows are rebuilt only when their
    // content differs. A first call without events also returns here, with the empty-log label
    // still visible as it was created.
    if (shown == logShown_)
        return;
    logShown_ = shown;
    // takeAt only detaches the item, so both the row widget and its layout item must be deleted
    // here. The rows go at once, not through deleteLater.
    while (QLayoutItem *item = logRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    logEmpty_->setVisible(m.events.empty());
    FootballController *c = &c_;
    for (auto e = m.events.rbegin(); e != m.events.rend(); ++e) {
        auto *row = new QWidget(log_);
        row->setObjectName(QStringLiteral("logRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *minute = new QLabel(e->minute, row);
        minute->setFont(view::calloutFont());
        minute->setFixedWidth(52);
        minute->setObjectName(QStringLiteral("minute"));
        auto *line = new ElidedLabel(row);
        line->setFullText(eventLine(m, *e));
        line->setObjectName(QStringLiteral("line"));
        h->addWidget(minute);
        h->addWidget(line, 1);
        // The click happens long after this loop, when the match may hold other events, so the
        // lambda keeps its own copy instead of a reference into the list.
        const MatchEvent event = *e;
        auto *again = new QPushButton(row);
        again->setObjectName(QStringLiteral("again"));
        again->setFlat(true);
        again->setIcon(symbol(QStringLiteral("play.rectangle")));
        again->setToolTip(QStringLiteral("Mostrar de novo no ar"));
        // A goal is celebrated again in full; any other event only gets its banner back.
        connect(again, &QPushButton::clicked, this, [c, event] {
            if (isGoal(event.kind))
                c->celebrateGoal(event, true);
            else
                c->showBanner(c->banner(event), 0);
        });
        auto *trash = new QPushButton(row);
        trash->setObjectName(QStringLiteral("trash"));
        trash->setFlat(true);
        trash->setIcon(symbol(QStringLiteral("trash")));
        trash->setToolTip(QStringLiteral("Apagar lance (gols voltam o placar)"));
        const QUuid id = event.id;
        // The row goes away with the event: leave the click before deleting it.
        connect(trash, &QPushButton::clicked, this, [c, id] {
            // The controller is the context of the queued call, so Qt drops the call if the
            // controller is destroyed before it runs.
            QMetaObject::invokeMethod(c, [c, id] { c->deleteEvent(id); }, Qt::QueuedConnection);
        });
        h->addWidget(again);
        h->addWidget(trash);
        logRows_->addWidget(row);
    }
}

// Reads the widgets and not the match, so it tells what the log shows: one "minute|line" text per
// row, newest first.
QStringList FootballLiveView::logLines() const
{
    QStringList out;
    for (int i = 0; i < logRows_->count(); ++i) {
        QWidget *row = logRows_->itemAt(i)->widget();
        // Finds the labels by the object names given in refreshLog. The results are used without a
        // null check, so each row must keep both names.
        out << row->findChild<QLabel *>(QStringLiteral("minute"))->text() + QLatin1Char('|') +
                   row->findChild<QLabel *>(QStringLiteral("line"))->text();
    }
    return out;
}

} // namespace tvx
