#pragma once

#include <QString>

// A failure a feed reports when it cannot open its input. Only the text is
// shown; the code tells camera (1), audio input (2), DeckLink or NDI (3).
namespace tvx {

struct CaptureError {
    int code = 0;
    QString text;
};

namespace captureerror {
inline const QString &cameraNotFound = *new QString(QStringLiteral("Câmera/dispositivo não encontrado"));
inline const QString &audioInputNotFound = *new QString(QStringLiteral("Entrada de áudio não encontrada"));
inline const QString &ndiMissing =
    *new QString(QStringLiteral("NDI não instalado neste computador (instale o NDI Tools)"));
// For a DeckLink input name that no device carries.
QString deckLinkNotFound(const QString &name);
} // namespace captureerror

} // namespace tvx
