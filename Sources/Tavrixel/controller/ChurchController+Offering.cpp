// The offering side of the controller: the PIX QR on the way to the air and
// the offering tab's actions.
#include "controller/ChurchController.h"

#include "church/ChurchGraphics.h"
#include "church/Pix.h"
#include "graphics/renderer/GraphicsState.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tvx {

void ChurchController::pushOfferingQR(const OfferingSettings &offering)
{
    // The image is built here, outside the renderer's lock; an unchanged
    // payment text leaves the picture on air as it is.
    std::optional<QImage> image = offeringQR_.refresh(offering, refusedAmount_);
    if (state_.offeringProblem() != offeringQR_.problem())
        state_.setOfferingProblem(offeringQR_.problem());
    if (image)
        writes_.write([qr = *image](GraphicsState &g) { g.edit<ChurchGraphics>().offeringQR = qr; });
}

void ChurchController::setRefusedOfferingAmount(const QString &reason)
{
    if (reason == refusedAmount_)
        return;
    refusedAmount_ = reason;
    pushOfferingQR(state_.settings().offering);
}

void ChurchController::chooseOfferingQRImage()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem do QR Code (PNG ou JPG)"));
    if (!path)
        return;
    ChurchSettings s = state_.settings();
    s.offering.qrImagePath = *path;
    s.offering.qrSource = OfferingQRSource::image;
    storeChurch(s);
}

void ChurchController::chooseOfferingBackground()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem de fundo das ofertas em tela cheia"));
    if (!path)
        return;
    ChurchSettings s = state_.settings();
    s.offering.bgImagePath = *path;
    storeChurch(s);
}

// Whatever the QR source: the operator may paste the text into a message.
void ChurchController::copyPixPayload()
{
    QString problem = refusedAmount_;
    std::optional<QString> text;
    if (problem.isEmpty())
        text = Pix::payload(state_.settings().offering, &problem);
    if (!text || text->isEmpty()) {
        services_.tellOperator(QStringLiteral("O texto PIX não foi copiado. ") + problem);
        return;
    }
    QGuiApplication::clipboard()->setText(*text);
}

} // namespace tvx
