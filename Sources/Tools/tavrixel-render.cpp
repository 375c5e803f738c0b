// Draws one graphics state at one moment into a PNG, without the application:
// a graphics-state JSON, or a saved show with the items to put on air.

#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/show/StillRender.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains("-h") || arguments.contains("--help")) {
        QTextStream(stdout) << tvx::stillUsage();
        return 0;
    }
    QString error;
    const auto request = tvx::stillRequest(arguments, &error);
    if (!request) {
        err << error << "\n\n" << tvx::stillUsage();
        return 2;
    }
    tvx::Renderer renderer{tvx::MediaClock::system(), tvx::showLayers()};
    renderer.setImageProblemHandler([&err](const QString &path, const QString &reason) {
        err << "Imagem não pôde ser lida: " << path << " (" << reason << ")\n";
    });
    const QImage picture = tvx::renderStill(renderer, *request);
    if (picture.isNull() || !picture.save(request->output, "PNG")) {
        err << "Não foi possível gravar " << request->output << "\n";
        return 1;
    }
    return 0;
}
