/*
 * Emits the signal that tells listeners the audio state was written.
 */
#include "controller/AudioState.h"

namespace tvx {

void AudioState::publish() { emit changed(); }

} // namespace tvx
