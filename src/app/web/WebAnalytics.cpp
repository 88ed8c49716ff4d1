// The browser's sender of analytics events: the page's fetch off the frame,
// the queue in local storage until the collector has taken it, sendBeacon
// when the page is hidden or closed.
#include <emscripten.h>

#include "platform/services/Analytics.h"

namespace rs {
namespace {

// (No backslash in this code: outside its strings the macro passes it on bare.)
// Module.ringsmithAnalytics holds the sender; the browser test reads its state.
// Queue items are {source, event}, as the native queue file's lines are. Each
// item stays stored until a collector's answer; an item a beacon carried may
// so be sent again, and the collector keeps it once.
// clang-format off
EM_JS(void, webAnalyticsOpen, (const char* urlText, const char* configText), {
    var base = UTF8ToString(urlText);
    while (base.slice(-1) === '/') base = base.slice(0, -1);
    var url = base + '/api/events';
    var queueKey = 'ringsmith-analytics.queue', installKey = 'ringsmith-analytics.install';
    var maxQueued = 1000, maxBatch = 100, firstRetryMs = 1000, lastRetryMs = 60000, gatherMs = 1000;
    function randomId() {
        var b = new Uint8Array(16);
        crypto.getRandomValues(b);
        return Array.prototype.map.call(b, function(x) { return (x + 256).toString(16).slice(1); }).join('');
    }
    function load(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }
    function store(key, value) { try { localStorage.setItem(key, value); return true; } catch (e) { return false; } }
    var install = load(installKey);
    if (!/^[0-9a-f]{32}$/.test(install || '')) {
        install = randomId();
        store(installKey, install);
    }
    var meta = document.querySelector('meta[name=ringsmith-build]');
    var build = meta && /^[A-Za-z0-9._+-]{1,64}$/.test(meta.content) ? meta.content : 'web-unknown';
    var queue = [];
    try {
        queue = JSON.parse(load(queueKey) || '[]').filter(function(q) { return q && q.source && q.event; });
    } catch (e) {
        queue = [];
    }
    var A = Module['ringsmithAnalytics'] = {
        url: url, queue: queue, sent: 0, refused: 0, failures: 0, beacons: 0, dropped: 0,
        source: {build: build, config: UTF8ToString(configText), install: install, session: randomId()}
    };
    var retryMs = firstRetryMs, timer = null, inFlight = false;
    function save() {
        if (!store(queueKey, JSON.stringify(A.queue)) && !A.warned) {
            A.warned = true;
            console.warn('analytics: local storage is full or off; unsent events last only while the page is open');
        }
    }
    // The frame that posts does not write storage: the write follows once the frame is done.
    var savePending = false;
    function saveSoon() {
        if (savePending) return;
        savePending = true;
        setTimeout(function() { savePending = false; save(); }, 0);
    }
    function keyOf(q) { return q.source.session + ':' + q.event.seq; }
    // The oldest items that share one source, as one batch.
    function nextBatch() {
        var first = A.queue[0], items = [];
        for (var i = 0; i < A.queue.length && items.length < maxBatch; ++i) {
            if (JSON.stringify(A.queue[i].source) !== JSON.stringify(first.source)) break;
            items.push(A.queue[i]);
        }
        var body = JSON.stringify(Object.assign({}, first.source, {events: items.map(function(q) { return q.event; })}));
        return {items: items, body: body};
    }
    function forget(items) {
        var gone = {};
        items.forEach(function(q) { gone[keyOf(q)] = true; });
        A.queue = A.queue.filter(function(q) { return !gone[keyOf(q)]; });
        save();
    }
    function later(ms) {
        if (timer !== null) return;
        timer = setTimeout(function() { timer = null; send(); }, ms);
    }
    function send() {
        if (inFlight || !A.queue.length) return;
        var batch = nextBatch();
        inFlight = true;
        // text/plain needs no preflight; the collector reads it as JSON.
        fetch(url, {method: 'POST', body: batch.body, headers: {'Content-Type': 'text/plain'}, mode: 'cors',
                    credentials: 'omit', cache: 'no-store', keepalive: batch.body.length < 60000})
            .then(function(r) {
                inFlight = false;
                var refused = r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429;
                if (!r.ok && !refused) throw new Error('the collector answered ' + r.status);
                if (refused) {
                    A.refused += batch.items.length;
                    r.text().then(function(t) { console.warn('analytics: a batch was refused: ' + t.trim()); });
                } else {
                    A.sent += batch.items.length;
                }
                forget(batch.items);
                retryMs = firstRetryMs;
                if (A.queue.length) later(0);
            })
            .catch(function() {
                inFlight = false;
                A.failures++;
                later(retryMs * (0.5 + 0.5 * Math.random()));
                retryMs = Math.min(lastRetryMs, retryMs * 2);
            });
    }
    // Hidden or closing: what is held goes with the browser's beacon, which outlives the page.
    function beacon() {
        save();
        if (!A.queue.length || !navigator.sendBeacon) return;
        var rest = A.queue.slice();
        while (rest.length) {
            var saved = A.queue;
            A.queue = rest;
            var batch = nextBatch();
            A.queue = saved;
            rest = rest.slice(batch.items.length);
            if (navigator.sendBeacon(url, new Blob([batch.body], {type: 'text/plain'}))) A.beacons++;
        }
    }
    A.post = function(eventText) {
        A.queue.push({source: A.source, event: JSON.parse(eventText)});
        if (A.queue.length > maxQueued) {
            A.dropped += A.queue.length - maxQueued;
            A.queue.splice(0, A.queue.length - maxQueued);
        }
        saveSoon();
        // Events come in twos and threes at a stage's end: a moment gathers them into one batch.
        later(gatherMs);
    };
    window.addEventListener('online', function() {
        if (timer !== null) { clearTimeout(timer); timer = null; }
        retryMs = firstRetryMs;
        send();
    });
    window.addEventListener('pagehide', beacon);
    document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') beacon(); });
    if (A.queue.length) later(0);
});

EM_JS(void, webAnalyticsPost, (const char* eventText), { Module['ringsmithAnalytics'].post(UTF8ToString(eventText)); });
// A new object: the events queued so far keep the source they were posted with.
EM_JS(void, webAnalyticsDesignerFile, (const char* hash), {
    var A = Module['ringsmithAnalytics'];
    A.source = Object.assign({}, A.source, {config: UTF8ToString(hash)});
});
// clang-format on

class WebAnalyticsUplink final : public AnalyticsUplink {
public:
    explicit WebAnalyticsUplink(const AnalyticsUplinkSettings& s) { webAnalyticsOpen(s.url.c_str(), s.config.c_str()); }
    void post(const AnalyticsEvent& e) override { webAnalyticsPost(toWireEvent(e, seq_++).c_str()); }
    void setDesignerFile(const std::string& hash) override { webAnalyticsDesignerFile(hash.c_str()); }

private:
    uint64_t seq_ = 0;
};

}  // namespace

std::unique_ptr<AnalyticsUplink> openAnalyticsUplink(const AnalyticsUplinkSettings& settings) {
    return std::make_unique<WebAnalyticsUplink>(settings);
}

}  // namespace rs
