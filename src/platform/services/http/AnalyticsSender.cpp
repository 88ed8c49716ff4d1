/*
 * Queues game events and posts them to an HTTP collector as JSON batches. post() turns an event
 * into wire text and puts it in incoming_ under mutex_; the thread in run() swaps that vector out,
 * adds the events to queue_, writes the queue file and then calls sendBatch(). Once the thread
 * runs, queue_, source_ and client_ are its own, while incoming_, designerFile_, waiting_,
 * stopping_ and queueLoaded_ are guarded by mutex_. wake_ rouses the thread; sent_ rouses callers
 * waiting in queued() or waitUntilSent().
 */
#include "platform/services/http/AnalyticsSender.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "platform/services/FileIo.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

using Clock = std::chrono::steady_clock;

// The build: a hash of the running program, made on the sender's thread.
std::string programBuild() {
    const FileRead self = readRegularFile("/proc/self/exe");
    if (self.result != FileRead::Result::Ok) return "native-unknown";
    return "native-" + designerFileHash(self.text);
}

// The install's id, made at the first start and kept beside the game's other files.
std::string installId(const std::string& dataDir) {
    if (dataDir.empty()) return randomAnalyticsId();
    const std::string path = AnalyticsSender::installPath(dataDir);
    const FileRead kept = readRegularFile(path);
    std::string id = kept.text;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    // A kept id counts only if it is exactly 32 lowercase hex digits once line ends are trimmed.
    // Otherwise a new id is made and saved in its place; if saving fails, the new id still serves
    // this run.
    if (kept.result == FileRead::Result::Ok && id.size() == 32 &&
        id.find_first_not_of("0123456789abcdef") == std::string::npos)
        return id;
    id = randomAnalyticsId();
    std::string why;
    if (!replaceFile(path, id + "\n", why)) logWarning("cannot keep the analytics install id: " + why);
    return id;
}

}  // namespace

AnalyticsSender::AnalyticsSender(const AnalyticsUplinkSettings& s, Policy policy) : policy_(policy) {
    source_.install = installId(s.dataDir);
    source_.session = randomAnalyticsId();
    source_.config = designerFile_ = s.config;
    // http[s]://HOST[:PORT] for the client, the rest as the path before /api/events.
    const size_t hostStart = s.url.find("://");
    // The search starts just past "://", so those slashes are not taken for the path. A path of
    // /a/ ends as /a/api/events; with no path or no scheme the whole text stays in url_ and path_
    // is just /api/events.
    const size_t pathStart = hostStart == std::string::npos ? std::string::npos : s.url.find('/', hostStart + 3);
    url_ = s.url.substr(0, pathStart);
    path_ = pathStart == std::string::npos ? "" : s.url.substr(pathStart);
    while (!path_.empty() && path_.back() == '/') path_.pop_back();
    path_ += "/api/events";
    if (!s.dataDir.empty()) {
        // One game at a time owns the queue; a second one keeps its events in memory.
        queueLock_ = std::make_unique<DirectoryLock>(queuePath(s.dataDir) + ".lock");
        if (queueLock_->state() == DirectoryLock::State::Held) queueFile_ = queuePath(s.dataDir);
    }
    incoming_.reserve(64);
    thread_ = std::thread([this] { run(); });
}

AnalyticsSender::~AnalyticsSender() {
    {
        // Set under the mutex so the thread cannot check its wait condition, miss the change and
        // then sleep through the notify. The join returns only after run() has made its last
        // tries.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// seq_ is read and raised outside the mutex, so post() has to be called from one thread at a time.
// The event carries the designer file hash of this moment, as the thread may reach it after the
// hash has changed.
void AnalyticsSender::post(const AnalyticsEvent& e) {
    std::string event = toWireEvent(e, seq_++);
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back({std::move(event), designerFile_});
        ++posted_;
    }
    wake_.notify_one();
}

void AnalyticsSender::setDesignerFile(const std::string& hash) {
    std::lock_guard lock(mutex_);
    designerFile_ = hash;
}

size_t AnalyticsSender::queued() {
    std::unique_lock lock(mutex_);
    // Until the queue file is read, events left by an earlier run would be missing from the count.
    sent_.wait(lock, [&] { return queueLoaded_; });
    return incoming_.size() + waiting_;
}

bool AnalyticsSender::waitUntilSent(double seconds) {
    std::unique_lock lock(mutex_);
    return sent_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [&] { return queueLoaded_ && incoming_.empty() && waiting_ == 0; });
}

// Strips the outer braces from the dumped object, so {"a":"b"} becomes "a":"b" and can be spliced
// in front of other members.
std::string AnalyticsSender::sourceMembers() const {
    const Json j{{"build", source_.build},
                 {"config", source_.config},
                 {"install", source_.install},
                 {"session", source_.session}};
    const std::string text = j.dump();
    return text.substr(1, text.size() - 2);
}

void AnalyticsSender::loadQueue() {
    if (queueFile_.empty()) return;
    const FileRead kept = readRegularFile(queueFile_);
    if (kept.result != FileRead::Result::Ok) return;
    size_t start = 0;
    while (start < kept.text.size()) {
        size_t end = kept.text.find('\n', start);
        if (end == std::string::npos) end = kept.text.size();
        // A line is {"source":{...},"event":{...}}; a damaged one is skipped.
        const Json line = Json::parse(kept.text.substr(start, end - start), nullptr, false);
        start = end + 1;
        if (!line.is_object() || !line.contains("source") || !line.contains("event") || !line["source"].is_object() ||
            !line["event"].is_object())
            continue;
        const std::string source = line["source"].dump();
        queue_.push_back({source.substr(1, source.size() - 2), line["event"].dump()});
    }
    while (queue_.size() > policy_.maxQueued) queue_.pop_front();
}

void AnalyticsSender::saveQueue() {
    if (queueFile_.empty()) return;
    std::string text;
    for (const Queued& q : queue_) text += "{\"source\":{" + q.source + "},\"event\":" + q.event + "}\n";
    std::string why;
    if (!replaceFile(queueFile_, text, why) && !warnedFile_) {
        logWarning("cannot keep the analytics queue " + queueFile_ + " (" + why + "); unsent events live in memory");
        warnedFile_ = true;
    }
}

// Needs a non-empty queue_, as it reads front(). Sources A, A, B make a batch of two, and B waits
// for the next call. Sent and Refused both remove the batch; Failed leaves it at the front for
// another try.
AnalyticsSender::Outcome AnalyticsSender::sendBatch() {
    // The oldest events that share one session make a batch.
    const std::string& source = queue_.front().source;
    size_t count = 0;
    std::string body = "{" + source + ",\"events\":[";
    for (; count < queue_.size() && count < policy_.maxBatch && queue_[count].source == source; ++count)
        body += (count ? "," : "") + queue_[count].event;
    body += "]}";
    const httplib::Result r = client_->Post(path_.c_str(), body, "application/json");
    // No reply, a 5xx, 408 (timeout) or 429 (too many requests) may pass with time, so these stay
    // Failed.
    Outcome outcome = Outcome::Failed;
    if (r && r->status >= 200 && r->status < 300)
        outcome = Outcome::Sent;
    else if (r && r->status >= 400 && r->status < 500 && r->status != 408 && r->status != 429) {
        outcome = Outcome::Refused;
        if (!warnedRefused_) {
            std::string why = r->body.substr(0, r->body.find('\n'));
            logWarning("the analytics collector refused a batch (" + std::to_string(r->status) + ": " +
                       why.substr(0, 200) + "); it is not sent again");
            warnedRefused_ = true;
        }
    }
    if (outcome != Outcome::Failed) queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(count));
    return outcome;
}

void AnalyticsSender::run() {
    source_.build = programBuild();
    client_ = std::make_unique<httplib::Client>(url_);
    const auto timeout =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(policy_.timeoutSeconds));
    client_->set_connection_timeout(timeout);
    client_->set_read_timeout(timeout);
    client_->set_write_timeout(timeout);
    client_->set_tcp_nodelay(true);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    // An https collector must prove who it is.
    client_->enable_server_certificate_verification(true);
#endif
    loadQueue();
    {
        std::lock_guard loaded(mutex_);
        waiting_ = queue_.size();
        queueLoaded_ = true;
    }
    std::mt19937 jitter(std::random_device{}());
    double retry = policy_.firstRetrySeconds;
    Clock::time_point nextTry = Clock::now();
    Clock::time_point lingerEnd{};
    std::string source = sourceMembers();
    std::vector<Posted> arrived;
    arrived.reserve(64);
    std::unique_lock lock(mutex_);
    while (true) {
        waiting_ = queue_.size();
        sent_.notify_all();
        if (!stopping_) {
            // With an empty queue only a post or the stop ends the wait. Otherwise the deadline is
            // nextTry, yet a new post still ends the wait early, so that it is saved before the
            // retry is due.
            wake_.wait_until(lock, queue_.empty() ? Clock::time_point::max() : nextTry, [&] {
                return stopping_ || !incoming_.empty() || (!queue_.empty() && Clock::now() >= nextTry);
            });
        }
        // A default time point means the stop has not been handled yet, so the end is fixed only
        // once.
        if (stopping_ && lingerEnd == Clock::time_point{}) {
            lingerEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(policy_.lingerSeconds));
            nextTry = Clock::now();  // a last try at once, whatever the wait
        }
        arrived.swap(incoming_);
        // Events in arrived are in neither incoming_ nor queue_, so they are counted here;
        // otherwise waitUntilSent() could return true before they are sent.
        waiting_ = queue_.size() + arrived.size();
        lock.unlock();

        bool changed = !arrived.empty();
        for (Posted& p : arrived) {
            // A changed hash alters the source text, which makes sendBatch() start a new batch at
            // this event.
            if (p.designerFile != source_.config) {
                source_.config = p.designerFile;
                source = sourceMembers();
            }
            queue_.push_back({source, std::move(p.event)});
        }
        arrived.clear();
        if (queue_.size() > policy_.maxQueued) {
            const size_t drop = queue_.size() - policy_.maxQueued;
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(drop));
            if (!warnedDrop_) logWarning("the analytics queue is full: its oldest events are dropped");
            warnedDrop_ = true;
        }
        // Written before any sending, so that with a queue file a process that ends during a
        // request still has the events on disk.
        if (changed) saveQueue();
        // Sends while the collector takes batches; a failure waits for the next try.
        while (!queue_.empty() && Clock::now() >= nextTry) {
            const Outcome o = sendBatch();
            saveQueue();
            if (o == Outcome::Failed) {
                // Waits between half and all of retry: with the default policy 0.5 to 1 s, then 1
                // to 2 s, doubling until retry is capped at 60.
                const double wait = retry * std::uniform_real_distribution<double>(0.5, 1.0)(jitter);
                nextTry =
                    Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
                retry = std::min(policy_.lastRetrySeconds, retry * 2);
                break;
            }
            retry = policy_.firstRetrySeconds;
            std::lock_guard peek(mutex_);
            if (!incoming_.empty()) break;  // new events join the queue (and its file) first
        }
        lock.lock();
        if (!stopping_) continue;
        if (lingerEnd == Clock::time_point{}) continue;  // the stop came while sending: its last try is next
        if (queue_.empty() && incoming_.empty()) break;
        // Gives up when the time is over or the next try would come too late; what is left stays
        // in the queue file, if there is one.
        if (Clock::now() >= lingerEnd || nextTry > lingerEnd) break;
        // The last seconds: wait for the next try, but not past the end.
        if (incoming_.empty()) wake_.wait_until(lock, std::min(nextTry, lingerEnd));
    }
    waiting_ = queue_.size();
    sent_.notify_all();
}

std::unique_ptr<AnalyticsUplink> openAnalyticsUplink(const AnalyticsUplinkSettings& settings) {
    return std::make_unique<AnalyticsSender>(settings, AnalyticsSender::Policy{});
}

}  // namespace rs
