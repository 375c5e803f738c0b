// The lower thirds' and layers' entries of the live-state document.
#include "controller/LowerThirdsController.h"

#include "remote/JsonText.h"

namespace tvx {

// Builds the rundown's JSON array once and keeps it until something it shows changes. The
// reference points into that cache, so it holds only until a later call rebuilds the text.
const QByteArray &LowerThirdsController::rundownText() const
{
    const std::vector<LowerThird> &rundown = lowerThirds_.rundown();
    const auto &selection = lowerThirds_.selection();
    const auto &onAir = lowerThirds_.onAirID();
    // The write count stands in for comparing every item; selection and on-air item are compared
    // apart because they change without a rundown write.
    if (rundownEntry_ && rundownEntry_->rundownWrites == lowerThirds_.rundownWrites() &&
        rundownEntry_->selection == selection && rundownEntry_->onAir == onAir)
        return rundownEntry_->text;
    JsonText items;
    items.beginArray();
    for (size_t i = 0; i < rundown.size(); ++i) {
        const LowerThird &item = rundown[i];
        items.beginObject();
        // Counts from 1 in the document: the item at position 0 is sent as 1.
        items.field("index", qint64(i) + 1);
        items.field("on", onAir == item.id);
        items.field("selected", selection == item.id);
        items.field("subtitle", item.subtitle);
        items.field("title", item.title);
        items.endObject();
    }
    items.endArray();
    rundownEntry_ = RundownEntry{lowerThirds_.rundownWrites(), selection, onAir, items.take()};
    return rundownEntry_->text;
}

void LowerThirdsController::addLiveState(JsonEntries &d) const
{
    const std::vector<LowerThird> &rundown = lowerThirds_.rundown();
    const std::optional<LowerThird> onAir = onAirItem();
    const std::optional<int> next = selectedItemIndex();
    // Taken from the id alone, while the title needs the item to be in the rundown; an id with no
    // item gives true and an empty title.
    d.insert("lt_on", lowerThirds_.onAirID().has_value());
    d.insert("lt_title", onAir ? onAir->title : QString());
    d.insert("lt_next_title", next ? rundown[size_t(*next)].title : QString());
    d.add("rundown").raw(rundownText());
    d.insert("crawl_on", layers_.crawlOn());
    d.insert("logo_on", layers_.logoOn());
    d.insert("clock_on", layers_.clockOn());
}

} // namespace tvx
