#pragma once

// A show whose texts are a megabyte each, as a state file or a project
// edited elsewhere brings them: each kind of text of the lower thirds, the
// crawl, the match and the church cards, in the first record of each list.

#include "core/show/SavedState.h"

#include <QString>

namespace tvx::test {

// About a megabyte of prose from `words`: numbered, with a line break now
// and then, as a pasted book.
inline QString megabyteOf(const QString &words)
{
    constexpr qsizetype megabyte = 1 << 20;
    QString text;
    text.reserve(megabyte + 200);
    for (int i = 0; text.size() < megabyte; ++i)
        text += words + QStringLiteral(" %1%2").arg(i).arg(i % 12 == 11 ? u'\n' : u' ');
    return text;
}

// `players` of each team get megabyte names and positions.
inline void fillWithMegabytes(SavedState &s, int players = 1)
{
    const auto mb = [](const char *what) { return megabyteOf(QString::fromUtf8(what)); };
    s.rundown.front().title = mb("Nome da pessoa convidada");
    s.rundown.front().subtitle = mb("Cargo e função na comunidade");
    s.crawlText = mb("Aviso do rodapé");
    Match &m = s.match;
    m.competition = mb("Campeonato Regional");
    m.venue = mb("Estádio Municipal");
    m.dateText = mb("Sábado à tarde");
    m.summaryTitle = mb("Resumo da partida");
    m.theme.goalText = mb("GOOOL");
    for (Team *team : {&m.home, &m.away}) {
        team->name = mb("Associação Atlética");
        team->short_ = mb("ABC");
        team->coach = mb("Técnico Fulano");
        team->players.clear();
        for (int i = 0; i < players; ++i) {
            Player p;
            p.number = i + 1;
            p.name = mb("Jogador com nome comprido");
            p.position = mb("Meio-campo");
            team->players.push_back(p);
        }
    }
    for (std::vector<Official> *people : {&m.officials, &m.crew}) {
        people->front().role = mb("Função");
        people->front().name = mb("Nome do oficial");
    }
    ChurchSettings &c = s.church;
    c.verses.front().reference = mb("João 3:16");
    c.verses.front().text = mb("Porque Deus amou o mundo de tal maneira");
    c.announcements.front().title = mb("Aviso da semana");
    c.announcements.front().body = mb("Culto de oração na quarta-feira às sete da noite");
    c.countdown.title = mb("O CULTO COMEÇA EM");
    c.countdown.endText = mb("BEM-VINDOS");
    c.offering.title = mb("DÍZIMOS E OFERTAS");
    c.offering.message = mb("Contribua com a obra");
}

} // namespace tvx::test
