/*
 * Keeps a scenario's sessions in one shared World and serves them through the platform's session,
 * manager and audio interfaces, each of which holds the World by shared pointer and a session by
 * its index. Sessions are only appended, and a removed one is only marked not live, so an index
 * stays valid as long as the World lives. Changes come from commands through SimSession and
 * SimAudioSession, and from scenario events applied by the detached thread that start launches.
 * Each change is made under the World's mutex; the sinks it raises are copied out and called after
 * the lock is released.
 */
#include "sim/sim_platform.h"

#include "sim/ffmpeg/picture_file.h"
#include "common/threads.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace orvelle::media::sim {

namespace {

// Timeline values are in ticks of 100 ns, 10,000 to the millisecond: 12,000 ms is 120,000,000
// ticks.
constexpr std::int64_t kTicksPerMs = 10'000;
// The Unix epoch counted in those ticks; timeline adds it to position_at once that is turned into
// ticks.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

// Wall-clock milliseconds since the Unix epoch, the unit of SessionState::position_at.
std::uint64_t unix_now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// A session's fields with every default filled in.
SessionFields complete(SessionFields f) {
  // Every optional ends up holding a value, which lets the rest of the file dereference fields
  // with * unchecked: status defaults to playing, rate and volume to 1.0, and the three controls
  // to offered.
  f.app = f.app.value_or("");
  f.process = f.process.value_or("");
  f.title = f.title.value_or("");
  f.artist = f.artist.value_or("");
  f.album_artist = f.album_artist.value_or("");
  f.album = f.album.value_or("");
  f.status = f.status.value_or("playing");
  f.art = f.art.value_or("");
  f.pid = f.pid.value_or(0);
  f.position = f.position.value_or(0);
  f.duration = f.duration.value_or(0);
  f.rate = f.rate.value_or(1.0);
  f.volume = f.volume.value_or(1.0);
  f.prev = f.prev.value_or(true);
  f.next = f.next.value_or(true);
  f.toggle = f.toggle.value_or(true);
  return f;
}

// Only the fields that by carries overwrite: a set event that changes the title leaves artist,
// position and the rest as they were, so a completed session stays complete.
void patch(SessionFields& to, const SessionFields& by) {
  auto put = [](auto& slot, const auto& value) {
    if (value) slot = value;
  };
  put(to.app, by.app), put(to.process, by.process), put(to.title, by.title);
  put(to.artist, by.artist), put(to.album_artist, by.album_artist), put(to.album, by.album);
  put(to.status, by.status), put(to.art, by.art), put(to.pid, by.pid);
  put(to.position, by.position), put(to.duration, by.duration), put(to.rate, by.rate);
  put(to.volume, by.volume);
  put(to.prev, by.prev), put(to.next, by.next), put(to.toggle, by.toggle);
}

// The word's index in kStatusWords; a word that is not found gives the number of words.
std::int32_t status_number(const std::string& word) {
  auto it = std::find(std::begin(kStatusWords), std::end(kStatusWords), word);
  return static_cast<std::int32_t>(it - std::begin(kStatusWords));
}

}  // namespace

// A removed session turns live false but keeps its entry, so later sessions keep their numbers;
// sinks maps each subscription id to the event it asked for and its callback.
struct SessionState {
  SessionFields fields;
  std::uint64_t position_at = 0;  // Unix ms when the position was last set
  bool live = true;
  std::map<int, std::pair<SessionEvent, EventSink>> sinks;
};

// Everything behind one lock; sinks are called after it is let go.
struct World {
  std::mutex mutex;
  std::vector<SessionState> sessions;  // by number
  // May name a removed session, which current_session then reports as none.
  std::optional<std::size_t> current;
  // What visible_window_titles returns; a windows event replaces it without raising anything.
  std::vector<std::string> windows;
  EventSink current_changed, sessions_changed;
  // One counter for all sessions, so subscription ids differ across sessions too.
  int next_sink = 0;
};

namespace {

// Holds the World weakly, so destroying a registration after the World is gone does nothing.
class SimRegistration final : public Registration {
 public:
  SimRegistration(std::weak_ptr<World> w, std::size_t n, int id) : world_(std::move(w)), n_(n), id_(id) {}
  ~SimRegistration() override {
    if (auto w = world_.lock()) {
      std::lock_guard lock(w->mutex);
      w->sessions[n_].sinks.erase(id_);
    }
  }

 private:
  std::weak_ptr<World> world_;
  std::size_t n_;
  int id_;
};

// The cover picture file a session names (relative to the scenario's
// folder, resolved when the scenario is read).
class FileThumbnail final : public Thumbnail {
 public:
  explicit FileThumbnail(std::string path) : path_(std::move(path)) {}
  // Opens the file anew at each call.
  Result<std::unique_ptr<Picture>> open() override { return open_picture_file(path_); }

 private:
  std::string path_;
};

// The player's answer to a request: what a player that honours its
// controls does, raising its playback event as a real one would.
bool answer(SessionState& s, PlaybackRequest what) {
  // play and pause succeed from any state; toggle turns playing into paused and any other word
  // into playing, and fails only when the toggle control is off; next and previous change nothing
  // and answer with their control's flag.
  std::string& status = *s.fields.status;
  switch (what) {
    case PlaybackRequest::play: status = "playing"; return true;
    case PlaybackRequest::pause: status = "paused"; return true;
    case PlaybackRequest::toggle:
      if (!*s.fields.toggle) return false;
      status = status == "playing" ? "paused" : "playing";
      return true;
    case PlaybackRequest::next: return *s.fields.next;
    case PlaybackRequest::previous: return *s.fields.prev;
  }
  return false;
}

// Copies the matching sinks so they can be called after the mutex is released: a sink that calls
// back into the session would otherwise lock a std::mutex its own thread already holds.
std::vector<EventSink> sinks_of(const SessionState& s, SessionEvent event) {
  std::vector<EventSink> out;
  for (const auto& [id, sink] : s.sinks)
    if (sink.first == event) out.push_back(sink.second);
  return out;
}

class SimSession final : public MediaSession {
 public:
  SimSession(std::shared_ptr<World> w, std::size_t n) : world_(std::move(w)), n_(n) {}

  // Only an accepted request raises playback_info; a refused one returns false with no event.
  Result<bool> request(PlaybackRequest what) override {
    std::vector<EventSink> raised;
    bool ok;
    {
      std::lock_guard lock(world_->mutex);
      SessionState& s = world_->sessions[n_];
      ok = answer(s, what);
      if (ok) raised = sinks_of(s, SessionEvent::playback_info);
    }
    for (const EventSink& sink : raised) sink();
    return ok;
  }
  Result<bool> seek(std::int64_t position) override {
    std::vector<EventSink> raised;
    {
      std::lock_guard lock(world_->mutex);
      SessionState& s = world_->sessions[n_];
      // The position comes in ticks: 900,000,000 becomes 90,000 ms, then is held to the duration,
      // so a session whose duration stayed at its default 0 seeks to 0 every time.
      s.fields.position = std::min<std::uint64_t>(static_cast<std::uint64_t>(position / kTicksPerMs),
                                                  *s.fields.duration);
      // The moment the new position holds from, which timeline reports.
      s.position_at = unix_now_ms();
      raised = sinks_of(s, SessionEvent::timeline);
    }
    for (const EventSink& sink : raised) sink();
    return true;
  }

  Result<std::string> app_id() override { return read().app.value(); }
  Result<TrackProperties> media_properties() override {
    SessionFields f = read();
    std::shared_ptr<Thumbnail> thumbnail;
    // A thumbnail only when art names a file; an empty art leaves it null.
    if (!f.art->empty()) thumbnail = std::make_shared<FileThumbnail>(*f.art);
    return TrackProperties{f.title, f.artist, f.album_artist, f.album, std::move(thumbnail)};
  }
  // The scenario's values cost nothing to read: all of them, whatever was asked.
  Result<PlaybackInfo> playback_info(PlaybackReading) override {
    SessionFields f = read();
    return PlaybackInfo{status_number(*f.status), Controls{*f.prev, *f.next, *f.toggle, false, false},
                        f.rate};
  }
  Result<TimelineTicks> timeline() override {
    std::lock_guard lock(world_->mutex);
    const SessionState& s = world_->sessions[n_];
    // Start is 0; end and position go from ms to ticks, and position_at moves onto the tick scale
    // with kUnixEpochTicks, so a position of 12,000 ms reads as 120,000,000.
    return TimelineTicks{0, static_cast<std::int64_t>(*s.fields.duration) * kTicksPerMs,
                         static_cast<std::int64_t>(*s.fields.position) * kTicksPerMs,
                         kUnixEpochTicks + static_cast<std::int64_t>(s.position_at) * kTicksPerMs};
  }
  Result<std::unique_ptr<Registration>> subscribe(SessionEvent event, EventSink sink) override {
    std::lock_guard lock(world_->mutex);
    // The caller must keep the registration: destroying it erases this sink.
    int id = world_->next_sink++;
    world_->sessions[n_].sinks.emplace(id, std::pair{event, std::move(sink)});
    return std::unique_ptr<Registration>(new SimRegistration(world_, n_, id));
  }

 private:
  // A copy taken under the lock, so callers get one consistent set of fields without holding the
  // lock.
  SessionFields read() {
    std::lock_guard lock(world_->mutex);
    return world_->sessions[n_].fields;
  }
  std::shared_ptr<World> world_;
  std::size_t n_;
};

class SimManager final : public SessionManager {
 public:
  explicit SimManager(std::shared_ptr<World> w) : world_(std::move(w)) {}

  // A fresh SimSession for each live session, carrying its index; removed sessions are left out.
  Result<std::vector<SessionRef>> sessions() override {
    std::lock_guard lock(world_->mutex);
    std::vector<SessionRef> out;
    for (std::size_t n = 0; n < world_->sessions.size(); ++n)
      if (world_->sessions[n].live) out.push_back(std::make_shared<SimSession>(world_, n));
    return out;
  }
  Result<SessionRef> current_session() override {
    std::lock_guard lock(world_->mutex);
    const auto& c = world_->current;
    // No current session, or one since removed, gives an empty SessionRef rather than an error.
    if (!c || !world_->sessions[*c].live) return SessionRef{};
    return SessionRef(std::make_shared<SimSession>(world_, *c));
  }
  Status on_current_session_changed(EventSink sink) override {
    std::lock_guard lock(world_->mutex);
    // Replaces any earlier sink: only the last one registered is raised.
    world_->current_changed = std::move(sink);
    return {};
  }
  Status on_sessions_changed(EventSink sink) override {
    std::lock_guard lock(world_->mutex);
    world_->sessions_changed = std::move(sink);
    return {};
  }

 private:
  std::shared_ptr<World> world_;
};

// Applies one event and gathers the events the platform raises for it.
std::vector<EventSink> apply(World& w, const ScenarioEvent& e) {
  std::vector<EventSink> raised;
  // Empty sinks, such as a manager callback that nobody registered, are skipped.
  auto raise = [&](const EventSink& s) {
    if (s) raised.push_back(s);
  };
  switch (e.kind) {
    case EventKind::set: {
      SessionState& s = w.sessions[e.session];
      patch(s.fields, e.fields);
      // A set that moves the position restarts its clock; a set that doesn't leaves position_at
      // alone.
      if (e.fields.position) s.position_at = unix_now_ms();
      // A set on a live session raises every sink it has, whatever event each one asked for;
      // changes to a removed session raise nothing.
      if (s.live)
        for (auto& [id, sink] : s.sinks) raise(sink.second);
      break;
    }
    case EventKind::add:
      // The new session takes the next number, which later events in the scenario use to name it.
      w.sessions.push_back(SessionState{complete(e.fields), unix_now_ms(), true, {}});
      raise(w.sessions_changed);
      break;
    case EventKind::remove:
      w.sessions[e.session].live = false;
      raise(w.sessions_changed);
      // current is left pointing at the removed session, and current_session reports none from
      // then on.
      if (w.current == e.session) raise(w.current_changed);
      break;
    case EventKind::current:
      w.current = e.no_current ? std::nullopt : std::optional(e.session);
      raise(w.current_changed);
      break;
    case EventKind::windows:
      // No event is raised: visible_window_titles reads the titles when asked.
      w.windows = e.windows;
      break;
  }
  return raised;
}

}  // namespace

// Every starting session gets the same position_at, the construction time; the events wait in
// events_ until start.
SimPlatform::SimPlatform(Scenario scenario) : world_(std::make_shared<World>()) {
  std::uint64_t now = unix_now_ms();
  for (auto& f : scenario.sessions) world_->sessions.push_back(SessionState{complete(std::move(f)), now, true, {}});
  world_->current = scenario.current;
  world_->windows = std::move(scenario.windows);
  events_ = std::move(scenario.events);
}

SimPlatform::~SimPlatform() = default;

void SimPlatform::start() {
  auto start = std::chrono::steady_clock::now();
  // The thread captures the World's shared pointer and a copy of the events, so it can run past
  // the platform's destruction. Events run in their listed order, each waiting until its at
  // milliseconds past the call; an event whose time has already passed runs at once.
  spawn_detached("scenario", [world = world_, events = events_, start] {
    for (const ScenarioEvent& e : events) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(e.at));
      std::vector<EventSink> raised;
      {
        std::lock_guard lock(world->mutex);
        raised = apply(*world, e);
      }
      // The sinks run on this thread, outside the lock.
      for (const EventSink& s : raised) s();
    }
  }, "cannot start the scenario");
}

RecvStatus ScenarioStartClock::receive_until(LoopReceiver& receiver, std::optional<LoopMessage>& out,
                                             Instant deadline) {
  // Only the first call starts the scenario; later calls are plain steady-clock waits.
  if (!started_) {
    started_ = true;
    platform_.start();
  }
  return SteadyLoopClock::receive_until(receiver, out, deadline);
}

Result<std::shared_ptr<SessionManager>> SimPlatform::open_manager() {
  // Each manager is a new SimManager on the same World.
  return std::shared_ptr<SessionManager>(std::make_shared<SimManager>(world_));
}

std::vector<std::string> SimPlatform::visible_window_titles() {
  std::lock_guard lock(world_->mutex);
  return world_->windows;
}

// One audio session for each live session that names a process.
class SimAudioSession final : public AudioSession {
 public:
  SimAudioSession(std::shared_ptr<World> w, std::size_t n) : world_(std::move(w)), n_(n) {}
  std::uint32_t process_id() override { return *fields().pid; }
  std::optional<ProcessIdentity> identity() override {
    // The path is built from the process name: Spotify.exe gives C:\Program Files\Spotify.exe.
    return ProcessIdentity{std::nullopt, "C:\\Program Files\\" + *fields().process};
  }
  bool has_volume() override { return true; }
  std::optional<float> level() override { return static_cast<float>(*fields().volume); }
  Status set_level(float level) override {
    std::lock_guard lock(world_->mutex);
    // The level is stored without raising any event, and level reads it back: 0.25 then a delta of
    // -0.05 reads 0.2.
    world_->sessions[n_].fields.volume = level;
    return {};
  }
  // Does nothing and reports success.
  Status unmute() override { return {}; }

 private:
  SessionFields fields() {
    std::lock_guard lock(world_->mutex);
    return world_->sessions[n_].fields;
  }
  std::shared_ptr<World> world_;
  std::size_t n_;
};

// Only live sessions with a non-empty process name get an audio session, so a session that names
// no process has none.
Result<std::vector<std::unique_ptr<AudioSession>>> SimPlatform::audio_sessions() {
  std::lock_guard lock(world_->mutex);
  std::vector<std::unique_ptr<AudioSession>> out;
  for (std::size_t n = 0; n < world_->sessions.size(); ++n)
    if (world_->sessions[n].live && !world_->sessions[n].fields.process->empty())
      out.push_back(std::make_unique<SimAudioSession>(world_, n));
  return out;
}

// A constant: a scenario session given pid 1 would share it.
std::uint32_t SimPlatform::own_process_id() { return 1; }

// Desktop programs have no app entry to look a name up in.
std::string SimPlatform::app_display_name(const std::string&) { return ""; }

}  // namespace orvelle::media::sim
