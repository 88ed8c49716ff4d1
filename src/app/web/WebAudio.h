#pragma once

namespace rs {

// Web Audio on a phone: browsers hold an audio context suspended until a
// gesture, and suspend it again for a locked screen, a call or a page in the
// background. Listens on the page for every touch, click and key and resumes
// any of OpenAL's contexts it finds stopped, from inside the handler (the only
// place iOS allows it), every time. Also puts a limiter on each context's
// output, which Web Audio's OpenAL has none of. Call once, after OpenAL opens.
void keepWebAudioRunning();

}  // namespace rs
