// The offering side of the controller: the PIX QR on the way to the air and
// the offering tab's actions.
#include "controller/AppController.h"

#include "church/Pix.h"
#include "graphics/GraphicsState.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tvx {

void AppController::pushOfferingQR(const OfferingSettings &offering)
{
    // The image is built here, outside the renderer's lock; an unchanged
    // payment text leaves the picture on air as it is.
    std::optional<QImage> image = offeringQR_.refresh(offering);
    if (church_.offeringProblem() != offeringQR_.problem())
        church_.setOfferingProblem(offeringQR_.problem());
    if (image)
        writeOnAir([&](GraphicsState &g) { g.church.offeringQR = *image; });
}

void AppController::chooseOfferingQRImage()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem do QR Code (PNG ou JPG)"));
    if (!path)
        return;
    forgetImage(*path);
    ChurchSettings s = church_.settings();
    s.offering.qrImagePath = *path;
    s.offering.qrSource = OfferingQRSource::image;
    storeChurch(s);
}

void AppController::chooseOfferingBackground()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem de fundo das ofertas em tela cheia"));
    if (!path)
        return;
    forgetImage(*path);
    ChurchSettings s = church_.settings();
    s.offering.bgImagePath = *path;
    storeChurch(s);
}

// Whatever the QR source: the operator may paste the text into a message.
void AppController::copyPixPayload()
{
    QString problem;
    const std::optional<QString> text = Pix::payload(church_.settings().offering, &problem);
    if (!text || text->isEmpty()) {
        tellOperator(QStringLiteral("O texto PIX não foi copiado. ") + problem);
        return;
    }
    QGuiApplication::clipboard()->setText(*text);
}

} // namespace tvx
