/*
 * Opens a headphone output in three steps, each ending in a message for the operator when it
 * fails: find the device by its id, check that it takes PulledOutput's format, then hand the
 * render and gone callbacks to the output.
 */
#include "audio/HeadphoneSink.h"

#include "audio/AudioOutputDevice.h"
#include "audio/PulledOutput.h"

namespace tvx {

namespace {

class SystemHeadphones final : public HeadphoneSink {
public:
    std::optional<QString> open(const QString &deviceID, Render render, std::function<void()> onGone) override
    {
        const std::optional<QAudioDevice> device = AudioOutputs::find(deviceID);
        if (!device)
            return QStringLiteral("Saída de fones não encontrada.");
        if (!device->isFormatSupported(PulledOutput::format()))
            return QStringLiteral("Formato de áudio inválido.");
        // A value here is the failure text, so falling through to `nullopt` means the output
        // opened.
        if (auto reason = output_.open(*device, std::move(render), std::move(onGone)))
            return QStringLiteral("Não abriu a saída de fones: ") + *reason;
        return std::nullopt;
    }
    void close() override { output_.close(); }

private:
    PulledOutput output_{QStringLiteral("tavrixel.fones")};
};

} // namespace

std::unique_ptr<HeadphoneSink> HeadphoneSink::system()
{
    return std::make_unique<SystemHeadphones>();
}

} // namespace tvx
