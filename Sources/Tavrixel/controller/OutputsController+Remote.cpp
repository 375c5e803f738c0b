// The outputs' remote actions (two of "Geral") and their entries of the
// live-state document.
#include "controller/OutputsController.h"

#include "remote/JsonText.h"

namespace tvx {

using ControlParams::Params;

RemoteActionTable OutputsController::makeRemoteActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Geral")};
    return {
        {entry("sdi_toggle", "Saída SDI (Blackmagic)", "sdi_on"), {}, always([this] { toggleOutput(); })},
        // A screen output over the app's own screen asks at the computer first.
        {entry("hdmi_toggle", "Saída HDMI (tela)", "hdmi_on"),
         {},
         always([this] { toggleScreenOutput(); }),
         needing([this]() -> std::optional<QString> {
             if (!screen_.running() && ScreenOutput::coversApp(screen_.settings()))
                 return QStringLiteral("A saída em tela cobriria o Tavrixel: ligue-a no computador.");
             return std::nullopt;
         })},
    };
}

void OutputsController::addLiveState(JsonEntries &d) const
{
    d.insert("sdi_on", sdi_.running());
    d.insert("hdmi_on", screen_.running());
}

} // namespace tvx
