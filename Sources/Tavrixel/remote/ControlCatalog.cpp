/*
 * Holds one fixed table of remote actions and gives it out in two ways: the whole list in order,
 * or the one row with a given id. makeCatalog writes the rows out, actions() runs it once and
 * keeps the vector, and find() builds a hash that points into that same vector, so a row reached
 * either way is the same object. Either function may be called first, since find() goes through
 * actions() itself. Nothing changes the rows afterwards, so what is handed out can be kept while
 * the program runs. Actions are only described here; nothing in this code carries one out.
 */
#include "remote/ControlCatalog.h"

#include <QHash>

namespace tvx {

namespace {

// Each row fills ControlAction by position: id, label, group, feedback, param. All five are
// strings, so two values swapped by mistake still compile and only show up in a client. The rows
// of a group stand together, the groups running Transmissão, Áudio, Geral, GC, Futebol, Mídia,
// Igreja; a new row belongs inside its group's run, or that group is split in two for anyone
// reading in order. An id must be used once, because find() looks rows up by it. A feedback key
// may repeat: media_toggle, media_take and media_play all name media_on, so a key does not lead
// back to one action.
std::vector<ControlAction> makeCatalog()
{
    // Order is part of the protocol: clients list and group the actions in it.
    return {
        {QStringLiteral("live_toggle"), QStringLiteral("NO AR (2 toques p/ encerrar)"), QStringLiteral("Transmissão"), QStringLiteral("live"), QString()},
        {QStringLiteral("live_start"), QStringLiteral("Iniciar transmissão"), QStringLiteral("Transmissão"), QStringLiteral("live"), QString()},
        {QStringLiteral("live_stop"), QStringLiteral("Encerrar transmissão"), QStringLiteral("Transmissão"), QString(), QString()},
        {QStringLiteral("rec_toggle"), QStringLiteral("Gravar (2 toques p/ parar)"), QStringLiteral("Transmissão"), QStringLiteral("rec"), QString()},
        {QStringLiteral("pipeline_toggle"), QStringLiteral("Ligar sinal / fontes"), QStringLiteral("Transmissão"), QStringLiteral("pipeline"), QString()},
        {QStringLiteral("cut"), QStringLiteral("CUT"), QStringLiteral("Transmissão"), QString(), QString()},
        {QStringLiteral("bitrate_up"), QStringLiteral("Subir qualidade (um degrau)"), QStringLiteral("Transmissão"), QString(), QString()},
        {QStringLiteral("bitrate_mode"), QStringLiteral("Modo de qualidade (name: stable, auto, fixed)"), QStringLiteral("Transmissão"), QString(), QStringLiteral("name")},
        {QStringLiteral("auto"), QStringLiteral("AUTO"), QStringLiteral("Transmissão"), QStringLiteral("transition"), QString()},
        {QStringLiteral("preview"), QStringLiteral("Prévia (fonte n)"), QStringLiteral("Transmissão"), QString(), QStringLiteral("index")},
        {QStringLiteral("program"), QStringLiteral("Programa direto (fonte n)"), QStringLiteral("Transmissão"), QString(), QStringLiteral("index")},
        {QStringLiteral("fade_time"), QStringLiteral("Tempo da fusão ±s"), QStringLiteral("Transmissão"), QString(), QStringLiteral("seconds")},
        {QStringLiteral("mute"), QStringLiteral("Mudo do canal n"), QStringLiteral("Áudio"), QString(), QStringLiteral("index")},
        {QStringLiteral("pfl"), QStringLiteral("PFL (fones) do canal n"), QStringLiteral("Áudio"), QString(), QStringLiteral("index")},
        {QStringLiteral("gain_set"), QStringLiteral("Fader do canal n em dB (index, db)"), QStringLiteral("Áudio"), QString(), QStringLiteral("index,db")},
        {QStringLiteral("master_set"), QStringLiteral("Fader do master em dB"), QStringLiteral("Áudio"), QString(), QStringLiteral("db")},
        {QStringLiteral("gain"), QStringLiteral("Ganho do canal n ±dB (knob)"), QStringLiteral("Áudio"), QString(), QStringLiteral("index,db")},
        {QStringLiteral("master_mute"), QStringLiteral("Mudo do master"), QStringLiteral("Áudio"), QStringLiteral("master_muted"), QString()},
        {QStringLiteral("master_gain"), QStringLiteral("Ganho do master ±dB (knob)"), QStringLiteral("Áudio"), QString(), QStringLiteral("db")},
        {QStringLiteral("clear_all"), QStringLiteral("Limpar tudo"), QStringLiteral("Geral"), QString(), QString()},
        {QStringLiteral("page"), QStringLiteral("Mostrar página"), QStringLiteral("Geral"), QString(), QStringLiteral("name")},
        {QStringLiteral("sdi_toggle"), QStringLiteral("Saída SDI (Blackmagic)"), QStringLiteral("Geral"), QStringLiteral("sdi_on"), QString()},
        {QStringLiteral("hdmi_toggle"), QStringLiteral("Saída HDMI (tela)"), QStringLiteral("Geral"), QStringLiteral("hdmi_on"), QString()},
        {QStringLiteral("lt_toggle"), QStringLiteral("Tarja: entra / sai"), QStringLiteral("GC"), QStringLiteral("lt_on"), QString()},
        {QStringLiteral("lt_take"), QStringLiteral("Tarja: no ar (selecionada ou n)"), QStringLiteral("GC"), QStringLiteral("lt_on"), QStringLiteral("index")},
        {QStringLiteral("lt_out"), QStringLiteral("Tarja: tirar"), QStringLiteral("GC"), QString(), QString()},
        {QStringLiteral("lt_next"), QStringLiteral("Tarja: selecionar próxima"), QStringLiteral("GC"), QString(), QString()},
        {QStringLiteral("lt_prev"), QStringLiteral("Tarja: selecionar anterior"), QStringLiteral("GC"), QString(), QString()},
        {QStringLiteral("crawl_toggle"), QStringLiteral("Letreiro"), QStringLiteral("GC"), QStringLiteral("crawl_on"), QString()},
        {QStringLiteral("logo_toggle"), QStringLiteral("Logo / bug"), QStringLiteral("GC"), QStringLiteral("logo_on"), QString()},
        {QStringLiteral("clock_toggle"), QStringLiteral("Relógio"), QStringLiteral("GC"), QStringLiteral("clock_on"), QString()},
        {QStringLiteral("scorebug_toggle"), QStringLiteral("Placar"), QStringLiteral("Futebol"), QStringLiteral("scorebug_on"), QString()},
        {QStringLiteral("match_clock"), QStringLiteral("Relógio do jogo: inicia / para"), QStringLiteral("Futebol"), QStringLiteral("match_clock_running"), QString()},
        {QStringLiteral("match_clock_adjust"), QStringLiteral("Ajustar relógio ±s (knob)"), QStringLiteral("Futebol"), QString(), QStringLiteral("seconds")},
        {QStringLiteral("period_next"), QStringLiteral("Próximo período"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("player_select"), QStringLiteral("Escolher jogador (side, step ±1) (knob)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side,step")},
        {QStringLiteral("player_clear"), QStringLiteral("Limpar jogador escolhido (side)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("goal"), QStringLiteral("Gol (side) — usa o jogador escolhido"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("own_goal"), QStringLiteral("Gol contra (side do jogador)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("goal_undo"), QStringLiteral("Desfazer gol (side)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("yellow"), QStringLiteral("Cartão amarelo (side) — usa o jogador escolhido"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("red"), QStringLiteral("Cartão vermelho (side) — usa o jogador escolhido"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("goal_anim"), QStringLiteral("Animação de gol (side)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("penalty_goal"), QStringLiteral("Gol de pênalti (side) — usa o jogador escolhido"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("player_pick"), QStringLiteral("Escolher jogador pelo id (side, id)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side,id")},
        {QStringLiteral("sub"), QStringLiteral("Substituição (side, out, in, out2, in2, out3, in3)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side,out,in,out2,in2,out3,in3")},
        {QStringLiteral("stoppage_add"), QStringLiteral("Acréscimo ±min"), QStringLiteral("Futebol"), QString(), QStringLiteral("minutes")},
        {QStringLiteral("period_set"), QStringLiteral("Mudar período (name)"), QStringLiteral("Futebol"), QString(), QStringLiteral("name")},
        {QStringLiteral("clock_reset"), QStringLiteral("Zerar relógio do período"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("pen_add"), QStringLiteral("Pênaltis: cobrança (side, scored 1/0)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side,scored")},
        {QStringLiteral("pen_undo"), QStringLiteral("Pênaltis: desfazer última (side)"), QStringLiteral("Futebol"), QString(), QStringLiteral("side")},
        {QStringLiteral("pen_reset"), QStringLiteral("Pênaltis: zerar disputa"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("stat_bump"), QStringLiteral("Estatística ±1 (index, side, delta)"), QStringLiteral("Futebol"), QString(), QStringLiteral("index,side,delta")},
        {QStringLiteral("stat_set"), QStringLiteral("Posse de bola do mandante (index, value %)"), QStringLiteral("Futebol"), QString(), QStringLiteral("index,value")},
        {QStringLiteral("event_show"), QStringLiteral("Mostrar lance de novo (id)"), QStringLiteral("Futebol"), QString(), QStringLiteral("id")},
        {QStringLiteral("banner_hide"), QStringLiteral("Tirar banner de lance"), QStringLiteral("Futebol"), QStringLiteral("banner_on"), QString()},
        {QStringLiteral("sound_goal"), QStringLiteral("Vinheta de gol"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("sound_intro"), QStringLiteral("Vinheta de abertura"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("sound_stop"), QStringLiteral("Parar vinhetas"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("panel"), QStringLiteral("Painel (name)"), QStringLiteral("Futebol"), QString(), QStringLiteral("name")},
        {QStringLiteral("panel_hide"), QStringLiteral("Tirar painel"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("ticker_toggle"), QStringLiteral("Escalação no rodapé"), QStringLiteral("Futebol"), QStringLiteral("ticker_on"), QString()},
        {QStringLiteral("sports_hide"), QStringLiteral("Tirar painéis e banners"), QStringLiteral("Futebol"), QString(), QString()},
        {QStringLiteral("media_toggle"), QStringLiteral("Mídia: no ar / tirar"), QStringLiteral("Mídia"), QStringLiteral("media_on"), QString()},
        {QStringLiteral("media_pause"), QStringLiteral("Mídia: pausar / continuar"), QStringLiteral("Mídia"), QStringLiteral("media_paused"), QString()},
        {QStringLiteral("media_next"), QStringLiteral("Mídia: próxima"), QStringLiteral("Mídia"), QString(), QString()},
        {QStringLiteral("ad_break"), QStringLiteral("Intervalo comercial"), QStringLiteral("Mídia"), QStringLiteral("ads_playing"), QString()},
        {QStringLiteral("sponsors_toggle"), QStringLiteral("Patrocínio"), QStringLiteral("Mídia"), QStringLiteral("sponsors_on"), QString()},
        {QStringLiteral("lframe_toggle"), QStringLiteral("Tela em L"), QStringLiteral("Mídia"), QStringLiteral("lframe_on"), QString()},
        {QStringLiteral("media_clear"), QStringLiteral("Tirar mídia e grafismos"), QStringLiteral("Mídia"), QString(), QString()},
        {QStringLiteral("media_select"), QStringLiteral("Escolher mídia da playlist (step ±1) (knob)"), QStringLiteral("Mídia"), QString(), QStringLiteral("step")},
        {QStringLiteral("media_take"), QStringLiteral("Mídia escolhida: no ar / tirar"), QStringLiteral("Mídia"), QStringLiteral("media_on"), QString()},
        {QStringLiteral("media_pick"), QStringLiteral("Escolher mídia da playlist (n)"), QStringLiteral("Mídia"), QString(), QStringLiteral("index")},
        {QStringLiteral("media_play"), QStringLiteral("Mídia n da playlist: no ar"), QStringLiteral("Mídia"), QStringLiteral("media_on"), QStringLiteral("index")},
        {QStringLiteral("media_seek"), QStringLiteral("Cursor da mídia ±s (knob)"), QStringLiteral("Mídia"), QString(), QStringLiteral("seconds")},
        {QStringLiteral("media_seek_to"), QStringLiteral("Cursor da mídia para (s ou %)"), QStringLiteral("Mídia"), QString(), QStringLiteral("seconds,percent")},
        {QStringLiteral("countdown_toggle"), QStringLiteral("Contagem regressiva"), QStringLiteral("Igreja"), QStringLiteral("countdown_on"), QString()},
        {QStringLiteral("countdown_add"), QStringLiteral("Contagem ±s (knob)"), QStringLiteral("Igreja"), QString(), QStringLiteral("seconds")},
        {QStringLiteral("lyrics_toggle"), QStringLiteral("Letras"), QStringLiteral("Igreja"), QStringLiteral("lyrics_on"), QString()},
        {QStringLiteral("holyrics_toggle"), QStringLiteral("Holyrics: conectar"), QStringLiteral("Igreja"), QStringLiteral("holyrics_ok"), QString()},
        {QStringLiteral("web_toggle"), QStringLiteral("Fonte web"), QStringLiteral("Igreja"), QStringLiteral("web_on"), QString()},
        {QStringLiteral("web_scroll"), QStringLiteral("Fonte web: rolar ±px (knob)"), QStringLiteral("Igreja"), QString(), QStringLiteral("px")},
        {QStringLiteral("web_top"), QStringLiteral("Fonte web: topo"), QStringLiteral("Igreja"), QString(), QString()},
        {QStringLiteral("announce_toggle"), QStringLiteral("Avisos"), QStringLiteral("Igreja"), QStringLiteral("announce_on"), QString()},
        {QStringLiteral("announce_next"), QStringLiteral("Avisos: próximo"), QStringLiteral("Igreja"), QString(), QString()},
        {QStringLiteral("offering_toggle"), QStringLiteral("Ofertas"), QStringLiteral("Igreja"), QStringLiteral("offering_on"), QString()},
        {QStringLiteral("verse_toggle"), QStringLiteral("Versículo: entra / sai"), QStringLiteral("Igreja"), QStringLiteral("verse_on"), QString()},
        {QStringLiteral("verse_next"), QStringLiteral("Versículo: próximo"), QStringLiteral("Igreja"), QString(), QString()},
        {QStringLiteral("verse_prev"), QStringLiteral("Versículo: anterior"), QStringLiteral("Igreja"), QString(), QString()},
        {QStringLiteral("verse_show"), QStringLiteral("Versículo n: no ar"), QStringLiteral("Igreja"), QStringLiteral("verse_on"), QStringLiteral("index")},
        {QStringLiteral("church_clear"), QStringLiteral("Tirar tudo da igreja"), QStringLiteral("Igreja"), QString(), QString()},
    };
}

} // namespace

// A reader of the rows has to split param at the commas: "index,db" is two names, and the text of
// sub gives seven, from side to in3. The names say what may be sent, not what must be: lt_take
// lists index, while its label offers the selected item or number n. Nor do they tell a set value
// from a step: gain_set and gain both list "index,db", yet the first label speaks of a fader in dB
// and the second of ±dB. Only the id and the label tell such a pair apart, so param alone is not
// enough to choose a control by.
const std::vector<ControlAction> &ControlCatalog::actions()
{
    // Built by the first call and kept; later calls skip makeCatalog. The language makes threads
    // that arrive during that first call wait until the vector is complete, so no lock is needed
    // here. Being local also frees it from the unspecified order in which globals of different
    // source files are set up: a global elsewhere may call actions() while it is being initialised
    // and still get the full table. makeCatalog must not call actions() or find() in turn, since
    // entering this initialisation again from within itself is undefined behaviour.
    static const std::vector<ControlAction> catalog = makeCatalog();
    // Handed out by reference, so listing the actions copies no rows. The vector is const and is
    // never refilled, which is what lets find() keep plain pointers into it; returning it by value
    // would leave those pointers aimed at a temporary copy.
    return catalog;
}

// Gives the row whose id equals the text exactly, or nullptr when there is none, so a caller has
// to test the result before using it. The comparison is by case and by character: "cut" finds its
// row, while "CUT", which is that row's label, and "cut " with a blank after it find nothing. The
// pointer belongs to the catalog: callers must not delete it, and may keep it, as the row does not
// move.
const ControlAction *ControlCatalog::find(const QString &id)
{
    // The lambda runs once, on the first lookup, so later lookups cost one hash probe instead of a
    // walk through the rows. Because it calls actions() before byId is complete, the vector is
    // finished first, and statics are destroyed in the reverse order of their completion, so the
    // pointers held here do not outlive the rows they aim at during shutdown.
    static const QHash<QString, const ControlAction *> byId = [] {
        QHash<QString, const ControlAction *> map;
        // The loop variable has to stay a reference. Its address is what goes into the map, and
        // with a copy per turn every entry would point at an object gone by the next turn. If two
        // rows shared an id, insert would replace the earlier entry, so find() would give the
        // later row while actions() still listed both.
        for (const ControlAction &action : actions())
            map.insert(action.id, &action);
        // Returning the map moves or shares only the table of pointers; the rows stay in the
        // catalog's vector, so the addresses remain right.
        return map;
    }();
    // value() only reads, so an unknown id leaves no entry behind and lookups from several threads
    // can run side by side.
    return byId.value(id, nullptr);
}

} // namespace tvx
