/*
 * Builds the configuration column of one page: a header with a hide button above a scrolling stack
 * of sections. Each page has a function that lists its sections as data, with lambdas for the
 * header summary and for creating the settings view. arrangedSections merges that list with the
 * inspector table, which decides order and open state, and the constructor turns each result into
 * an InspectorSection. After that the only traffic is the controller's changed signal, which
 * refreshes every summary. The lambdas keep a pointer to the controller, so it must outlive the
 * inspector.
 */
#include "window/Inspector.h"

#include "audio/views/AudioSettingsSections.h"
#include "church/views/AnnouncementsTab.h"
#include "church/views/ChurchLookTab.h"
#include "church/views/CountdownTab.h"
#include "church/views/LyricsTab.h"
#include "church/views/OfferingTab.h"
#include "church/views/WebSourceTab.h"
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "football/views/FootballMatchView.h"
#include "graphics/views/AnimationSettings.h"
#include "graphics/views/ClockSettings.h"
#include "graphics/views/CrawlSettings.h"
#include "graphics/views/GlobalStyleTab.h"
#include "graphics/views/LogoSettings.h"
#include "graphics/views/StyleEditorTab.h"
#include "remote/views/ControlSettingsView.h"
#include "remote/views/ShortcutList.h"
#include "widgets/Hairline.h"
#include "media/views/AdsSettingsView.h"
#include "media/views/LFrameTab.h"
#include "media/views/PlayerSettingsView.h"
#include "media/views/SponsorsTab.h"
#include "streaming/views/DestinationsTab.h"
#include "streaming/views/QualityTab.h"
#include "streaming/views/StreamSourcesTab.h"
#include "streaming/views/VerticalTab.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "window/EditInPreviewButton.h"
#include "window/InspectorSection.h"
#include "window/InspectorTable.h"
#include "window/ViewSettings.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

namespace {

// Each row holds a key, a title, an icon name, whether it starts open, a function for the summary
// text and one that creates the view. The open flag and the row order given here count only for a
// key the inspector table does not list; for the others arrangedSections takes both from the
// table.
std::vector<InspectorSection::Setup> lowerThirdSections(AppController &c)
{
    // The lambdas run long after this function has returned, so they copy a pointer instead of
    // capturing the parameter by reference.
    AppController *p = &c;
    // key("logo") gives "inspetor.gc.logo". The result must equal the key in the inspector table
    // letter by letter; otherwise the table's entry shows a bare header and this section lands at
    // the end of the column.
    const auto key = [](const char *id) { return QStringLiteral("inspetor.gc.") + QLatin1String(id); };
    return {
        {key("estilos"), QStringLiteral("Estilos de tarja"), QStringLiteral("paintpalette"), true,
         [p] { return QString::number(p->lowerThirds().styles().size()); }, [p] { return new StyleEditorTab(p->lowerThirdsController()); }},
        {key("letreiro"), QStringLiteral("Letreiro (crawl)"), QStringLiteral("text.alignleft"), false,
         [p] { return p->layers().crawlOn() ? QStringLiteral("no ar") : QString(); }, [p] { return new CrawlSettings(p->lowerThirdsController()); }},
        {key("logo"), QStringLiteral("Logo / bug"), QStringLiteral("seal"), false,
         [p] { return p->layers().logoPath() ? QFileInfo(*p->layers().logoPath()).fileName() : QString(); },
         [p] { return new LogoSettings(p->lowerThirdsController()); }},
        {key("relogio"), QStringLiteral("Relógio"), QStringLiteral("clock"), false, {},
         [p] { return new ClockSettings(p->lowerThirdsController()); }},
        {key("aparencia"), QStringLiteral("Aparência do letreiro e relógio"), QStringLiteral("textformat"), false, {},
         [p] { return new GlobalStyleTab(p->lowerThirdsController()); }},
        {key("tempos"), QStringLiteral("Transição e tempos"), QStringLiteral("timer"), false,
         [p] { return QString::number(p->lowerThirds().transition(), 'f', 1) + QStringLiteral(" s"); },
         [p] { return new AnimationSettings(p->lowerThirdsController()); }},
    };
}

std::vector<InspectorSection::Setup> audioSections(AppController &c)
{
    AppController *p = &c;
    // The same scheme with the page's own prefix: key("fones") gives "inspetor.aud.fones", so
    // sections of different pages cannot share a key.
    const auto key = [](const char *id) { return QStringLiteral("inspetor.aud.") + QLatin1String(id); };
    return {
        {key("entradas"), QStringLiteral("Entradas"), QStringLiteral("cable.connector"), true,
         [p] { return QString::number(p->stream().settings().channels.size()) + QStringLiteral(" canais"); },
         [p] { return new AudioInputsSettings(p->audioController()); }},
        {key("fones"), QStringLiteral("Fones / retorno (PFL)"), QStringLiteral("headphones"), false,
         [p] { return p->stream().settings().monitorDeviceUID ? QStringLiteral("ligado") : QStringLiteral("desligado"); },
         [p] { return new MonitorSettings(p->audioController()); }},
        {key("limitador"), QStringLiteral("Limitador do master"), QStringLiteral("waveform.path.badge.minus"), false,
         [p] {
             // Read at each call and not captured, so the summary follows the settings. A ceiling
             // of -1 reads "-1.0 dB"; with the limiter off the word replaces the value, which
             // would have no effect then.
             const StreamSettings &s = p->stream().settings();
             return s.limiterOn ? QString::asprintf("%.1f dB", s.limiterCeilingDB) : QStringLiteral("desligado");
         },
         [p] { return new LimiterSettings(p->audioController()); }},
    };
}

std::vector<InspectorSection::Setup> streamSections(AppController &c)
{
    AppController *p = &c;
    const auto key = [](const char *id) { return QStringLiteral("inspetor.tx.") + QLatin1String(id); };
    return {
        {key("fontes"), QStringLiteral("Fontes de vídeo"), QStringLiteral("video"), true,
         [p] { return QString::number(p->stream().settings().sources.size()); },
         [p] { return new StreamSourcesTab(p->streamController(), p->church()); }},
        {key("destinos"), QStringLiteral("Destinos"), QStringLiteral("antenna.radiowaves.left.and.right"), false,
         [p] {
             // Counts the destinations that are enabled, not all in the list: three entries with
             // one switched off give "2 ligados".
             const auto &all = p->stream().settings().destinations;
             const auto on = std::count_if(all.begin(), all.end(), [](const StreamDestination &d) { return d.enabled; });
             return QString::number(on) + QStringLiteral(" ligados");
         },
         [p] { return new DestinationsTab(p->streamController()); }},
        {key("vertical"), QStringLiteral("Vertical (Instagram)"), QStringLiteral("rectangle.portrait"), false, {},
         [p] { return new VerticalTab(p->streamController()); }},
        {key("qualidade"), QStringLiteral("Qualidade e gravação"), QStringLiteral("dial.medium"), false,
         [p] {
             // A height of 1080 at 30 frames reads "1080p30".
             const StreamSettings &s = p->stream().settings();
             return QStringLiteral("%1p%2").arg(s.height).arg(s.fps);
         },
         [p] { return new QualityTab(p->streamController()); }},
    };
}

std::vector<InspectorSection::Setup> settingsSections(AppController &c)
{
    AppController *p = &c;
    const auto key = [](const char *id) { return QStringLiteral("inspetor.cfg.") + QLatin1String(id); };
    return {
        {key("controle"), QStringLiteral("Controle pelo celular · PIN · Companion"),
         QStringLiteral("iphone.radiowaves.left.and.right"), true,
         [p] {
             // Tested before the PIN, so the warning about a missing PIN appears only while
             // control is ok; otherwise the header has no summary at all.
             if (!p->control().ok())
                 return QString();
             return p->controlController().controlPIN().isEmpty() ? QStringLiteral("⚠ sem PIN") : QStringLiteral("PIN ativo");
         },
         [p] { return new ControlSettingsView(p->controlController()); }},
        {key("atalhos"), QStringLiteral("Atalhos de teclado"), QStringLiteral("keyboard"), false, {},
         [] { return new ShortcutList(ShortcutList::mainShortcuts()); }},
    };
}

// A single section, so its key is written out in full instead of going through a helper. The empty
// braces stand for the summary function: this header has no text of its own to report.
std::vector<InspectorSection::Setup> footballSections(AppController &c)
{
    AppController *p = &c;
    return {{QStringLiteral("inspetor.fut.partida"), QStringLiteral("Partida, visual e posições"),
             QStringLiteral("sportscourt"), true, {}, [p] { return new FootballMatchView(p->footballController()); }}};
}

std::vector<InspectorSection::Setup> churchSections(AppController &c)
{
    AppController *p = &c;
    const auto key = [](const char *id) { return QStringLiteral("inspetor.igr.") + QLatin1String(id); };
    // A summary may also return an empty string, as the lyrics row does until Holyrics is
    // connected. That differs from the empty braces in other rows, which give no function to call.
    return {
        {key("contagem"), QStringLiteral("Contagem regressiva"), QStringLiteral("timer"), false, {},
         [p] { return new CountdownTab(p->churchController(), pageServices(*p)); }},
        {key("letras"), QStringLiteral("Letras · Holyrics"), QStringLiteral("music.note.list"), true,
         [p] { return p->church().holyricsOK() ? QStringLiteral("conectado") : QString(); },
         [p] { return new LyricsTab(p->churchController(), LyricsTab::Part::settings); }},
        {key("web"), QStringLiteral("Fonte web"), QStringLiteral("globe"), false, {},
         [p] { return new WebSourceTab(p->churchController(), p->webSource()); }},
        {key("avisos"), QStringLiteral("Avisos"), QStringLiteral("rectangle.stack"), false,
         [p] { return QString::number(p->church().settings().announcements.size()); },
         [p] { return new AnnouncementsTab(p->churchController()); }},
        {key("ofertas"), QStringLiteral("Ofertas"), QStringLiteral("qrcode"), false, {},
         [p] { return new OfferingTab(p->churchController()); }},
        {key("visual"), QStringLiteral("Visual"), QStringLiteral("paintpalette"), false, {},
         [p] { return new ChurchLookTab(p->churchController()); }},
    };
}

std::vector<InspectorSection::Setup> mediaSections(AppController &c)
{
    AppController *p = &c;
    const auto key = [](const char *id) { return QStringLiteral("inspetor.midia.") + QLatin1String(id); };
    // Only the sponsors row reports something, the number of entries: three give "3 logos". The
    // count is read from the settings each time the summary is asked for.
    return {
        {key("player"), QStringLiteral("Player"), QStringLiteral("play.rectangle"), true, {},
         [p] { return new PlayerSettingsView(p->mediaController()); }},
        {key("comerciais"), QStringLiteral("Intervalo comercial"), QStringLiteral("megaphone"), false, {},
         [p] { return new AdsSettingsView(p->mediaController()); }},
        {key("patrocinio"), QStringLiteral("Patrocínio"), QStringLiteral("star.square.on.square"), false,
         [p] { return QString::number(p->media().settings().sponsors.size()) + QStringLiteral(" logos"); },
         [p] { return new SponsorsTab(p->mediaController()); }},
        {key("telaL"), QStringLiteral("Tela em L"), QStringLiteral("rectangle.split.2x1"), false, {},
         [p] { return new LFrameTab(p->mediaController()); }},
    };
}

std::vector<InspectorSection::Setup> sectionsOf(AppPage page, AppController &c)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // page added without its sections.
    switch (page) {
    case AppPage::gc: return lowerThirdSections(c);
    case AppPage::audio: return audioSections(c);
    case AppPage::stream: return streamSections(c);
    case AppPage::settings: return settingsSections(c);
    case AppPage::football: return footballSections(c);
    case AppPage::media: return mediaSections(c);
    case AppPage::church: return churchSections(c);
    }
    // Reached only for a value outside the cases above. With an empty list, arrangedSections still
    // shows a header for each entry the table has for the page.
    return {};
}

// The page's sections in the order and with the defaults of the inspector
// table; a section whose view is not there yet shows its header alone.
std::vector<InspectorSection::Setup> arrangedSections(AppPage page, AppController &c)
{
    // A working list: matched sections are moved out and erased, so what remains after the loop is
    // what the table does not name. Given a, b, c and a table of c, x, a, the result is c, x as a
    // bare header, a, and then b.
    std::vector<InspectorSection::Setup> given = sectionsOf(page, c);
    std::vector<InspectorSection::Setup> arranged;
    for (const InspectorEntry &entry : inspectorEntries(page)) {
        auto found = std::find_if(given.begin(), given.end(),
                                  [&](const InspectorSection::Setup &s) { return s.key == entry.key; });
        InspectorSection::Setup setup;
        if (found != given.end()) {
            // Moved out before the erase, which destroys the element and makes the iterator
            // invalid.
            setup = std::move(*found);
            given.erase(found);
        } else {
            // No section has this key, so the table supplies the header's texts and the functions
            // for summary and view stay empty.
            setup.key = entry.key;
            setup.title = entry.title;
            setup.icon = entry.icon;
        }
        // The table's flag wins in both branches, over the one written in the page's list.
        setup.openByDefault = entry.openByDefault;
        // The other way round from the open flag: an edit target set by the page is kept, and the
        // table only fills a gap.
        if (!setup.edit)
            setup.edit = entry.edit;
        arranged.push_back(std::move(setup));
    }
    // Sections the table does not list follow at the end in their own order and with their own
    // open flag, so a forgotten table entry does not hide a settings view.
    for (InspectorSection::Setup &rest : given)
        arranged.push_back(std::move(rest));
    return arranged;
}

} // namespace

Inspector::Inspector(AppController &controller, ViewSettings &settings, AppPage page, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    auto *heading = new QLabel(QStringLiteral("Configuração"));
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    row->addWidget(heading);
    auto *subtitle = new QLabel(title(page));
    subtitle->setFont(view::captionFont());
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(tint(page).name()));
    row->addWidget(subtitle);
    row->addStretch(1);
    auto *hide = new QToolButton;
    hide->setObjectName(QStringLiteral("hideInspector"));
    hide->setIcon(symbol(QStringLiteral("sidebar.right")));
    hide->setAutoRaise(true);
    // Only the text of the tooltip: the keys are not bound here, so this must be kept in step with
    // the place that binds them. toString in native form writes them as the platform does.
    hide->setToolTip(QStringLiteral("Ocultar o painel de configuração e ganhar espaço (%1)")
                         .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I).toString(QKeySequence::NativeText)));
    // The button changes the setting and does not hide the inspector itself. The settings object
    // is also the context, so the connection ends before the captured reference could go stale.
    connect(hide, &QToolButton::clicked, &settings, [&settings] { settings.setShowInspector(false); });
    row->addWidget(hide);
    stack->addWidget(header);
    auto *line = new Hairline(QColor(128, 128, 128, 90));
    stack->addWidget(line);

    auto *column = new QWidget;
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    // The returned vector lives for the whole loop, so each setup can be moved into its section
    // instead of copied.
    for (InspectorSection::Setup &setup : arrangedSections(page, controller)) {
        auto *section = new InspectorSection(std::move(setup), tint(page), settings);
        // The setup was moved away above, so the edit target is read back from the section. A
        // section without a slot gets no button; one with a slot must have edit set, as it is
        // dereferenced without a check.
        if (QWidget *slot = section->editSlot())
            slot->layout()->addWidget(
                new EditInPreviewButton(controller.lowerThirdsController(), *section->setup().edit, [section] { section->editBegan(); }));
        // Kept for the summaries and the lookup by key. The pointers own nothing: the sections
        // become children of the column through its layout and are destroyed with it.
        sections_.push_back(section);
        sections->addWidget(section);
    }
    // Takes up the spare height, so closed sections stay together at the top instead of spreading
    // over the column.
    sections->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(column);
    // Lets the column follow the size of the scroll area; without it the column would keep its own
    // size hint and leave the sections narrower or wider than the panel.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A settings view wider than the column scrolls sideways, never cut off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's id is part of the name, so each page has an entry of its own for its scroll
    // position.
    settings.keepScroll(scroll, QStringLiteral("tvx.rolagem.inspetor.") + inspectorPageID(page));
    stack->addWidget(scroll, 1);

    // The signal does not say what changed, so every summary is asked again; the settings views
    // are not rebuilt. With the inspector as context, the connection ends with it and sections_ is
    // not read afterwards.
    connect(&controller, &AppController::changed, this, [this] {
        for (InspectorSection *section : sections_)
            section->refreshSummary();
    });
}

// Compares the full key with its prefix, such as "inspetor.cfg.atalhos". The sections are those of
// this inspector's page, so a key of another page gives null, and callers must be ready for that.
InspectorSection *Inspector::section(const QString &key) const
{
    for (InspectorSection *s : sections_)
        if (s->setup().key == key)
            return s;
    return nullptr;
}

} // namespace tvx
