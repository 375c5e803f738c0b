#pragma once

// What the church page tests share: the church controller fixture and a
// small Bible file holding João 3.

#include "church/church_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tvx::test {

// "Teste" with the one book João: chapters 1 and 2 of one verse, chapter 3
// of 20 ("João 3:n texto").
inline QByteArray johnBible()
{
    QJsonArray chapters;
    for (int c = 1; c <= 3; ++c) {
        QJsonArray verses;
        for (int v = 1; v <= (c == 3 ? 20 : 1); ++v)
            verses.append(QStringLiteral("João %1:%2 texto").arg(c).arg(v));
        chapters.append(verses);
    }
    const QJsonObject john{{"id", "JHN"}, {"name", QStringLiteral("João")}, {"chapters", chapters}};
    return QJsonDocument(QJsonObject{{"name", "Teste"}, {"books", QJsonArray{john}}}).toJson();
}

} // namespace tvx::test
