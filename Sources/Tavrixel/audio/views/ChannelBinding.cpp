/*
 * Finds a channel by id and wraps it as a read and write pair over the stream settings, searching
 * afresh on each call so that no pointer into the channel list is kept.
 */
#include "audio/views/ChannelBinding.h"

namespace tvx {

std::optional<AudioChannel> findChannel(const StreamController &c, const QUuid &id)
{
    for (const AudioChannel &ch : c.state().settings().channels)
        if (ch.id == id)
            return ch;
    return std::nullopt;
}

Binding<AudioChannel> channelBinding(StreamController &c, const QUuid &id)
{
    return {[&c, id] {
                if (auto found = findChannel(c, id))
                    return *found;
                AudioChannel fallback;
                fallback.id = id;
                fallback.name.clear();
                return fallback;
            },
            [&c, id](const AudioChannel &value) {
                StreamSettings s = c.state().settings();
                auto it = std::find_if(s.channels.begin(), s.channels.end(), [&](const AudioChannel &ch) { return ch.id == id; });
                if (it == s.channels.end())
                    return;
                *it = value;
                // Puts the bound id back, so a value carrying another id cannot detach the channel
                // from this binding.
                it->id = id;
                c.state().setSettings(s);
            }};
}

} // namespace tvx
