/*
 * Holds the fixed list of inspector sections and hands it out whole or by page. build turns
 * compact rows of C strings into entries, joining the page's segment and the row's id into the
 * stored key. inspectorTable does this once, on first use, and inspectorEntries filters that
 * shared table, keeping its order.
 */
#include "window/InspectorTable.h"

namespace tvx {

QString inspectorPageID(AppPage page)
{
    switch (page) {
    case AppPage::gc: return QStringLiteral("gc");
    case AppPage::football: return QStringLiteral("fut");
    case AppPage::media: return QStringLiteral("midia");
    case AppPage::church: return QStringLiteral("igr");
    case AppPage::audio: return QStringLiteral("aud");
    case AppPage::stream: return QStringLiteral("tx");
    case AppPage::settings: return QStringLiteral("cfg");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

namespace {

struct Row {
    AppPage page;
    const char *id;
    const char *title;
    const char *icon;
    bool open;
    std::optional<EditTarget> edit;
};

std::vector<InspectorEntry> build()
{
    using P = AppPage;
    using E = EditTarget;
    // Row order is display order within a page. The id becomes part of the key under which the
    // open state is kept, so renaming one makes the section fall back to its default, while a
    // title can change freely. Exactly one row per page starts open; for church it is the second.
    // Two gc rows share E::crawl, so an edit target does not identify a section.
    const Row rows[] = {
        {P::gc, "estilos", "Estilos de tarja", "paintpalette", true, E::lowerStyle},
        {P::gc, "letreiro", "Letreiro (crawl)", "text.alignleft", false, E::crawl},
        {P::gc, "logo", "Logo / bug", "seal", false, E::logo},
        {P::gc, "relogio", "Relógio", "clock", false, E::clock},
        {P::gc, "aparencia", "Aparência do letreiro e relógio", "textformat", false, E::crawl},
        {P::gc, "tempos", "Transição e tempos", "timer", false, std::nullopt},
        {P::football, "partida", "Partida, visual e posições", "sportscourt", true, std::nullopt},
        {P::media, "player", "Player", "play.rectangle", true, std::nullopt},
        {P::media, "comerciais", "Intervalo comercial", "megaphone", false, std::nullopt},
        {P::media, "patrocinio", "Patrocínio", "star.square.on.square", false, E::sponsors},
        {P::media, "telaL", "Tela em L", "rectangle.split.2x1", false, E::lframe},
        {P::church, "contagem", "Contagem regressiva", "timer", false, E::countdown},
        {P::church, "letras", "Letras · Holyrics", "music.note.list", true, E::lyrics},
        {P::church, "web", "Fonte web", "globe", false, std::nullopt},
        {P::church, "avisos", "Avisos", "rectangle.stack", false, E::announce},
        {P::church, "ofertas", "Ofertas", "qrcode", false, E::offering},
        {P::church, "visual", "Visual", "paintpalette", false, E::churchLook},
        {P::audio, "entradas", "Entradas", "cable.connector", true, std::nullopt},
        {P::audio, "fones", "Fones / retorno (PFL)", "headphones", false, std::nullopt},
        {P::audio, "limitador", "Limitador do master", "waveform.path.badge.minus", false, std::nullopt},
        {P::stream, "fontes", "Fontes de vídeo", "video", true, std::nullopt},
        {P::stream, "destinos", "Destinos", "antenna.radiowaves.left.and.right", false, std::nullopt},
        {P::stream, "vertical", "Vertical (Instagram)", "rectangle.portrait", false, std::nullopt},
        {P::stream, "qualidade", "Qualidade e gravação", "dial.medium", false, std::nullopt},
        {P::settings, "controle", "Controle pelo celular · PIN · Companion", "iphone.radiowaves.left.and.right", true,
         std::nullopt},
        {P::settings, "atalhos", "Atalhos de teclado", "keyboard", false, std::nullopt},
    };
    std::vector<InspectorEntry> table;
    // The first row gives "inspetor." + "gc" + "." + "estilos". Titles go through UTF-8 because
    // they carry accents; ids and icon names are plain ASCII, so Latin-1 is enough.
    for (const Row &r : rows)
        table.push_back({r.page, QStringLiteral("inspetor.") + inspectorPageID(r.page) + QLatin1Char('.') +
                                     QLatin1String(r.id),
                         QString::fromUtf8(r.title), QString::fromLatin1(r.icon), r.open, r.edit});
    return table;
}

} // namespace

const std::vector<InspectorEntry> &inspectorTable()
{
    // The vector is allocated once and not deleted, so references to it stay valid even while
    // other static objects are destroyed at exit.
    static const std::vector<InspectorEntry> &table = *new std::vector<InspectorEntry>(build());
    return table;
}

std::vector<InspectorEntry> inspectorEntries(AppPage page)
{
    // The entries are copies, so a caller may change them without touching the shared table. A
    // page with no rows gives an empty vector.
    std::vector<InspectorEntry> entries;
    for (const InspectorEntry &e : inspectorTable())
        if (e.page == page)
            entries.push_back(e);
    return entries;
}

} // namespace tvx
