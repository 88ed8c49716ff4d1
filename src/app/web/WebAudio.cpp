#include "app/web/WebAudio.h"

#include <emscripten.h>

namespace rs {

namespace {

// clang-format off
EM_JS(void, installWebAudioKeeper, (), {
    if (Module['ringsmithAudioKeeper']) return;
    function contexts() {
        var out = [];
        if (typeof AL === 'undefined' || !AL.contexts) return out;
        for (var id in AL.contexts) {
            var c = AL.contexts[id];
            if (c && c.audioCtx) out.push(c);
        }
        return out;
    }
    // A hard knee, fast compressor just under full scale: the sum of many
    // cues is held there instead of clipping the speaker.
    function limit(c) {
        if (c.ringsmithLimiter || !c.gain || !c.audioCtx.createDynamicsCompressor) return;
        var ac = c.audioCtx;
        var lim = ac.createDynamicsCompressor();
        lim.threshold.value = -2;
        lim.knee.value = 0;
        lim.ratio.value = 20;
        lim.attack.value = 0.002;
        lim.release.value = 0.15;
        try {
            c.gain.disconnect();
            c.gain.connect(lim);
            lim.connect(ac.destination);
            c.ringsmithLimiter = lim;
        } catch (e) {
            c.gain.connect(ac.destination);
        }
    }
    function wake() {
        contexts().forEach(function(c) {
            limit(c);
            // 'suspended', or iOS's 'interrupted' after a call.
            if (c.audioCtx.state !== 'running' && c.audioCtx.state !== 'closed') {
                var p = c.audioCtx.resume();
                if (p && p.catch) p.catch(function() {});
            }
        });
    }
    // A hidden page lets the device sleep: its sources pause, and so does the context.
    function rest() {
        contexts().forEach(function(c) {
            if (c.audioCtx.state !== 'running') return;
            var p = c.audioCtx.suspend();
            if (p && p.catch) p.catch(function() {});
        });
    }
    ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'keydown'].forEach(function(type) {
        document.addEventListener(type, wake, {capture: true, passive: true});
    });
    document.addEventListener('visibilitychange', function() {
        if (document.hidden) rest(); else wake();
    });
    Module['ringsmithAudioKeeper'] = wake;
    contexts().forEach(limit);
});
// clang-format on

}  // namespace

void keepWebAudioRunning() { installWebAudioKeeper(); }

}  // namespace rs
