/*
 * Reads a scenario, the JSON script of the simulated machine, into a Scenario, and writes one
 * back. parse_scenario parses the text, then walks the root object with Reader, which refuses
 * unknown and duplicate keys, wrong kinds and values out of range, and names each error by its
 * path and position in the text. The events array fills three lists (window events, mic events and
 * the one sound loss), while a list of Moments keeps one time per entry in file order.
 * check_timeline then applies the rules that span keys, and scenario_json merges the three lists
 * back into one time-ordered events array.
 */
#include "sim/scenario.h"

#include "common/json_read.h"
#include "common/json_write.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <span>
#include <sstream>

namespace orvelle::clips::sim {
namespace {

using Failure = std::unexpected<std::string>;
using Checked = std::expected<void, std::string>;

// A scenario nests three objects deep at most; anything deeper is a mistake.
constexpr std::size_t kMaxDepth = 8;

// The keys an object may hold.
using Keys = std::span<const std::string_view>;
// Key lists for Reader::members, in the order an unknown-key error lists them; a key absent from
// the file leaves its field as the Scenario was built.
constexpr std::string_view kScenarioKeys[] = {"clock", "window", "fps", "events", "sound", "mics"};
constexpr std::string_view kWindowKeys[] = {"title",   "pid",    "width", "height",
                                            "refresh", "appear", "frame"};
constexpr std::string_view kFrameKeys[] = {"left", "top", "right", "bottom"};
constexpr std::string_view kEventKeys[] = {"at", "do"};
// A resize is the one event that carries the two sides beside at and do.
constexpr std::string_view kResizeKeys[] = {"at", "do", "width", "height"};
constexpr std::string_view kMicEventKeys[] = {"at", "do", "id", "state"};
constexpr std::string_view kSoundEventKeys[] = {"at", "do", "state"};
constexpr std::string_view kSoundKeys[] = {"rate", "channels", "kind"};
constexpr std::string_view kMicKeys[] = {"id", "name", "rate", "channels", "kind", "default"};

// A linear scan: the longest list holds seven keys.
bool has_key(Keys keys, std::string_view key) {
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

std::string listed(Keys keys) {
  std::string out;
  // Joined with ", ": {"at", "do"} gives "at, do".
  for (std::string_view k : keys) out += (out.empty() ? "" : ", ") + std::string(k);
  return out;
}

// Reads one value of the file, naming where it sits ("window.width",
// "events[2].at") in every error.
class Reader {
 public:
  // The text is kept only to turn offsets into positions, so the viewed string must outlive the
  // Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // path is empty for the scenario's own keys.
  Failure fail(const std::string& path, std::size_t offset, std::string_view what) const {
    // With path "window.width" the message reads "window.width: expected ..." followed by
    // json_position's text; with an empty path the message alone.
    return Failure(fmt::format("{}{}{}{}", path, path.empty() ? "" : ": ", what,
                               json_position(text_, offset)));
  }
  Failure fail(const std::string& path, const JsonNode& node, std::string_view what) const {
    // A value's error points at the value's end offset.
    return fail(path, node.end, what);
  }

  std::expected<std::uint64_t, std::string> whole(const std::string& path, const JsonNode& node,
                                                  std::uint64_t min, std::uint64_t max) const {
    // A node of any other kind fails with the same range message as a number outside min to max,
    // and the message describes what was found.
    if (node.kind != JsonNode::Kind::unsigned_int || node.unsigned_int < min ||
        node.unsigned_int > max)
      return fail(path, node,
                  fmt::format("expected a whole number from {} to {}, found {}", min, max,
                              describe_json_value(node)));
    return node.unsigned_int;
  }

  std::expected<std::uint32_t, std::string> whole32(const std::string& path, const JsonNode& node,
                                                    std::uint32_t min, std::uint32_t max) const {
    auto v = whole(path, node, min, max);
    if (!v) return Failure(v.error());
    // The narrowing loses nothing: whole has held the value to max, itself a 32-bit value.
    return static_cast<std::uint32_t>(*v);
  }

  std::expected<std::string, std::string> text(const std::string& path, const JsonNode& node) const {
    if (node.kind != JsonNode::Kind::string)
      return fail(path, node, fmt::format("expected a string, found {}", describe_json_value(node)));
    return node.string;
  }

  // One of the words, in the order an error lists them.
  template <typename E, std::size_t N>
  std::expected<E, std::string> word(const std::string& path, const JsonNode& node, const E (&values)[N],
                                     std::string_view (*name)(E)) const {
    std::string known;
    // known grows on each miss and is used only when nothing matches: a wrong clock gives
    // "expected one of start, capture, found ...".
    for (E e : values) {
      if (node.kind == JsonNode::Kind::string && node.string == name(e)) return e;
      known += (known.empty() ? "" : ", ") + std::string(name(e));
    }
    return fail(path, node, fmt::format("expected one of {}, found {}", known, describe_json_value(node)));
  }

  std::expected<Ticks, std::string> milliseconds(const std::string& path,
                                                 const JsonNode& node) const {
    // A whole count from 0 to kMaxMilliseconds, scaled by kTicksPerMillisecond: 5 becomes five
    // times that many ticks.
    auto v = whole(path, node, 0, kMaxMilliseconds);
    if (!v) return Failure(v.error());
    return Ticks{static_cast<std::int64_t>(*v) * kTicksPerMillisecond.count()};
  }

  // Every member of an object, each key at most once and one of keys.
  template <typename OnMember>
  Checked members(const std::string& path, const JsonNode& node, Keys keys,
                  OnMember&& on_member) const {
    // Every object of the scenario goes through here, so each has the same rules for kind, keys
    // and duplicates.
    if (node.kind != JsonNode::Kind::object)
      return fail(path, node, fmt::format("expected an object, found {}", describe_json_value(node)));
    for (std::size_t i = 0; i < node.members.size(); ++i) {
      const JsonNode::Member& m = node.members[i];
      // An unknown key is reported at the end of its key, not of its value, and the message lists
      // every key allowed there.
      if (!has_key(keys, m.key))
        return fail(path, m.key_end,
                    fmt::format("unknown key \"{}\" (known: {})", m.key, listed(keys)));
      // A duplicate is caught at its second occurrence, before its value is read; the first value
      // has by then been applied.
      for (std::size_t j = 0; j < i; ++j)
        if (node.members[j].key == m.key)
          return fail(path, m.key_end, fmt::format("duplicate key \"{}\"", m.key));
      // on_member gets the key, the joined path for its own errors and the value; its first
      // failure ends the walk, and later members are not read.
      if (auto c = on_member(m.key, join(path, m.key), m.value); !c) return c;
    }
    return {};
  }

  static std::string join(const std::string& path, std::string_view key) {
    // At the root the key alone; below, dotted: "window" and "frame" give "window.frame". Indexed
    // paths such as "events[2]" are built by the callers.
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

 private:
  std::string_view text_;
};

Checked read_size_side(const Reader& r, const std::string& path, const JsonNode& v,
                       std::uint32_t& side) {
  // A side must be at least 1, so no window or resize is zero wide or high.
  auto n = r.whole32(path, v, 1, kMaxSide);
  if (!n) return Failure(n.error());
  side = *n;
  return {};
}

Checked read_frame(const Reader& r, const std::string& path, const JsonNode& node,
                   FrameInsets& frame) {
  // Each inset is 0 to kMaxInset; sides absent from the object keep their values.
  return r.members(path, node, kFrameKeys,
                   [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                     auto n = r.whole32(at, v, 0, kMaxInset);
                     if (!n) return Failure(n.error());
                     if (key == "left") frame.left = *n;
                     if (key == "top") frame.top = *n;
                     if (key == "right") frame.right = *n;
                     if (key == "bottom") frame.bottom = *n;
                     return {};
                   });
}

Checked read_window(const Reader& r, const std::string& path, const JsonNode& node,
                    WindowScript& window) {
  return r.members(path, node, kWindowKeys,
                   [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                     if (key == "title") {
                       if (v.kind != JsonNode::Kind::string)
                         return r.fail(at, v, fmt::format("expected a string, found {}",
                                                          describe_json_value(v)));
                       window.title = v.string;
                       return {};
                     }
                     if (key == "width") return read_size_side(r, at, v, window.client.width);
                     if (key == "height") return read_size_side(r, at, v, window.client.height);
                     if (key == "frame") return read_frame(r, at, v, window.frame);
                     if (key == "appear") {
                       auto t = r.milliseconds(at, v);
                       if (!t) return Failure(t.error());
                       window.appear = *t;
                       return {};
                     }
                     // Only pid and refresh can reach here, as members has refused every other
                     // key: pid takes any 32-bit value, refresh 0 to kMaxRate.
                     auto n = key == "pid" ? r.whole32(at, v, 0, UINT32_MAX)
                                           : r.whole32(at, v, 0, kMaxRate);
                     if (!n) return Failure(n.error());
                     (key == "pid" ? window.pid : window.refresh) = *n;
                     return {};
                   });
}

// The accepted words, in the order errors list them.
constexpr SoundKind kSoundKinds[] = {SoundKind::f32, SoundKind::i16, SoundKind::i32, SoundKind::i24};
constexpr ScenarioClock kClocks[] = {ScenarioClock::start, ScenarioClock::capture};
constexpr MicState kMicStates[] = {MicState::on, MicState::missing, MicState::blocked};

// A key of a sound format; false when the key is not one.
std::expected<bool, std::string> read_format_key(const Reader& r, std::string_view key, const std::string& at,
                                                 const JsonNode& v, SoundFormat& f) {
  // Shared by the sound and the mic readers, so a format's keys and ranges are the same in both.
  if (key == "kind") {
    auto kind = r.word(at, v, kSoundKinds, sound_kind_name);
    if (!kind) return Failure(kind.error());
    f.kind = *kind;
  } else if (key == "rate" || key == "channels") {
    auto n = key == "rate" ? r.whole32(at, v, 1, kMaxSoundRate) : r.whole32(at, v, 1, kMaxChannels);
    if (!n) return Failure(n.error());
    (key == "rate" ? f.rate : f.channels) = *n;
  } else {
    // Not a format key: the caller decides what to do with it.
    return false;
  }
  return true;
}

Checked read_sound(const Reader& r, const std::string& path, const JsonNode& node,
                   std::optional<SoundFormat>& sound) {
  // null means no playback device, which check_timeline then holds against any sound event.
  if (node.kind == JsonNode::Kind::null) {
    sound.reset();
    return {};
  }
  SoundFormat f;
  auto read = r.members(path, node, kSoundKeys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          // Every key kSoundKeys allows is a format key, so the true or false
                          // answer needs no check here.
                          auto known = read_format_key(r, key, at, v, f);
                          if (!known) return Failure(known.error());
                          return {};
                        });
  if (!read) return read;
  // Assigned only once the whole object has been read, so a failing object leaves sound as it was.
  sound = f;
  return {};
}

std::expected<MicDevice, std::string> read_mic(const Reader& r, const std::string& path, const JsonNode& node) {
  MicDevice mic;
  // id is required; name is optional and falls back to the id.
  bool has_id = false, has_name = false;
  auto read = r.members(path, node, kMicKeys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          if (key == "id" || key == "name") {
                            auto t = r.text(at, v);
                            if (!t) return Failure(t.error());
                            (key == "id" ? mic.id : mic.name) = *t;
                            (key == "id" ? has_id : has_name) = true;
                            return {};
                          }
                          if (key == "default") {
                            if (v.kind != JsonNode::Kind::boolean)
                              return r.fail(at, v, fmt::format("expected a boolean, found {}",
                                                               describe_json_value(v)));
                            mic.is_default = v.boolean;
                            return {};
                          }
                          // The keys left after id, name and default are all format keys.
                          auto known = read_format_key(r, key, at, v, mic.format);
                          if (!known) return Failure(known.error());
                          return {};
                        });
  if (!read) return Failure(read.error());
  if (!has_id) return r.fail(path, node, "missing key \"id\"");
  if (!has_name) mic.name = mic.id;
  return mic;
}

Checked read_mics(const Reader& r, const JsonNode& node, Scenario& scenario) {
  if (node.kind != JsonNode::Kind::array)
    return r.fail("mics", node, fmt::format("expected an array, found {}", describe_json_value(node)));
  bool has_default = false;
  // Each mic's errors carry its index, as "mics[1].rate".
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    std::string path = fmt::format("mics[{}]", i);
    auto mic = read_mic(r, path, node.items[i]);
    if (!mic) return Failure(mic.error());
    // Ids are unique across mics: each new one is compared with all kept so far. At most one mic
    // may be the default, and none being the default is allowed.
    for (const MicDevice& m : scenario.mics)
      if (m.id == mic->id) return r.fail(path, node.items[i], "a second microphone with this id");
    if (mic->is_default && has_default) return r.fail(path, node.items[i], "a second default microphone");
    has_default = has_default || mic->is_default;
    scenario.mics.push_back(std::move(*mic));
  }
  return {};
}

std::expected<MicEvent, std::string> read_mic_event(const Reader& r, const std::string& path,
                                                    const JsonNode& node) {
  MicEvent event;
  bool has_at = false, has_id = false, has_state = false;
  auto read = r.members(path, node, kMicEventKeys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          if (key == "at") {
                            auto t = r.milliseconds(at, v);
                            if (!t) return Failure(t.error());
                            event.at = *t;
                            has_at = true;
                          } else if (key == "id") {
                            auto t = r.text(at, v);
                            if (!t) return Failure(t.error());
                            event.id = *t;
                            has_id = true;
                          } else if (key == "state") {
                            auto state = r.word(at, v, kMicStates, mic_state_name);
                            if (!state) return Failure(state.error());
                            event.state = *state;
                            has_state = true;
                          }
                          // "do" reaches here and is passed over: read_events has already matched
                          // it as mic.
                          return {};
                        });
  if (!read) return Failure(read.error());
  if (!has_at) return r.fail(path, node, "missing key \"at\"");
  if (!has_id || !has_state) return r.fail(path, node, "a mic event needs \"id\" and \"state\"");
  return event;
}

// {"at": MS, "do": "sound", "state": "lost"}: when the playback device goes.
std::expected<Ticks, std::string> read_sound_event(const Reader& r, const std::string& path,
                                                   const JsonNode& node) {
  // A sound event gives only its time; its state must be the word lost.
  Ticks lost{0};
  bool has_at = false, has_state = false;
  auto read = r.members(path, node, kSoundEventKeys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          if (key == "at") {
                            auto t = r.milliseconds(at, v);
                            if (!t) return Failure(t.error());
                            lost = *t;
                            has_at = true;
                          } else if (key == "state") {
                            if (v.kind != JsonNode::Kind::string || v.string != "lost")
                              return r.fail(at, v, fmt::format("expected one of lost, found {}",
                                                               describe_json_value(v)));
                            has_state = true;
                          }
                          return {};
                        });
  if (!read) return Failure(read.error());
  if (!has_at) return r.fail(path, node, "missing key \"at\"");
  if (!has_state) return r.fail(path, node, "a sound event needs \"state\"");
  return lost;
}

std::expected<WindowAction, std::string> read_action(const Reader& r, const std::string& path,
                                                     const JsonNode& v) {
  // mic and sound are named in the error though never accepted here: read_events routes those
  // entries to their own readers first, so the list shows every "do" an event may have.
  if (v.kind == JsonNode::Kind::string)
    for (WindowAction a : {WindowAction::minimise, WindowAction::restore, WindowAction::resize,
                           WindowAction::close})
      if (v.string == action_name(a)) return a;
  return r.fail(path, v,
                fmt::format("expected one of minimise, restore, resize, close, mic, sound, found {}",
                            describe_json_value(v)));
}

// The action decides which further keys an event may have, and it may come
// last in the object, so it is read first.
std::expected<WindowEvent, std::string> read_event(const Reader& r, const std::string& path,
                                                   const JsonNode& node) {
  // An event that is not an object fails here, before its "do" is looked for.
  if (node.kind != JsonNode::Kind::object)
    return r.fail(path, node, fmt::format("expected an object, found {}", describe_json_value(node)));
  // Only the first "do" is taken; a second one is reported as a duplicate by members below.
  const JsonNode* what = nullptr;
  for (const JsonNode::Member& m : node.members)
    if (m.key == "do" && !what) what = &m.value;
  if (!what) return r.fail(path, node, "missing key \"do\"");
  auto action = read_action(r, Reader::join(path, "do"), *what);
  if (!action) return Failure(action.error());

  WindowEvent event;
  event.action = *action;
  bool has_at = false, has_width = false, has_height = false;
  // Only a resize may carry width and height; on any other action they fail as unknown keys.
  Keys keys = *action == WindowAction::resize ? Keys(kResizeKeys) : Keys(kEventKeys);
  auto read = r.members(path, node, keys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          if (key == "at") {
                            auto t = r.milliseconds(at, v);
                            if (!t) return Failure(t.error());
                            event.at = *t;
                            has_at = true;
                          } else if (key == "width") {
                            has_width = true;
                            return read_size_side(r, at, v, event.size.width);
                          } else if (key == "height") {
                            has_height = true;
                            return read_size_side(r, at, v, event.size.height);
                          }
                          return {};
                        });
  if (!read) return Failure(read.error());
  if (!has_at) return r.fail(path, node, "missing key \"at\"");
  if (*action == WindowAction::resize && !(has_width && has_height))
    return r.fail(path, node, "a resize needs \"width\" and \"height\"");
  return event;
}

// One entry of the events list, whichever kind, for the rules of time.
struct Moment {
  // One per entry of events in file order, so moments[i] matches events->items[i] in
  // check_timeline.
  Ticks at{0};
  // Set only by a window close.
  bool closes = false;
};

// Whether an entry of the events list is one with that "do".
bool does(const JsonNode& node, std::string_view what) {
  if (node.kind != JsonNode::Kind::object) return false;
  for (const JsonNode::Member& m : node.members)
    if (m.key == "do") return m.value.kind == JsonNode::Kind::string && m.value.string == what;
  return false;
}
bool is_mic_event(const JsonNode& node) { return does(node, "mic"); }

// The three kinds land in three lists, while moments keeps them interleaved in file order for the
// time rules.
Checked read_events(const Reader& r, const JsonNode& node, Scenario& scenario, std::vector<Moment>& moments) {
  if (node.kind != JsonNode::Kind::array)
    return r.fail("events", node, fmt::format("expected an array, found {}", describe_json_value(node)));
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    std::string path = fmt::format("events[{}]", i);
    // Entries are told apart by their "do" before anything else is read; whatever is neither mic
    // nor sound goes to read_event, which refuses an unknown "do".
    if (is_mic_event(node.items[i])) {
      auto event = read_mic_event(r, path, node.items[i]);
      if (!event) return Failure(event.error());
      moments.push_back({event->at, false});
      scenario.mic_events.push_back(*event);
      continue;
    }
    if (does(node.items[i], "sound")) {
      auto lost = read_sound_event(r, path, node.items[i]);
      if (!lost) return Failure(lost.error());
      // Only one sound event is allowed: the device can be lost once.
      if (scenario.sound_lost) return r.fail(path, node.items[i], "the playback device is already lost");
      moments.push_back({*lost, false});
      scenario.sound_lost = *lost;
      continue;
    }
    auto event = read_event(r, path, node.items[i]);
    if (!event) return Failure(event.error());
    moments.push_back({event->at, event->action == WindowAction::close});
    scenario.events.push_back(*event);
  }
  return {};
}

// Rules across keys, checked once everything is read: the script runs
// forwards, within the window's life.
Checked check_timeline(const Reader& r, const JsonNode& root, const Scenario& s,
                       const std::vector<Moment>& moments) {
  // moments is filled only from this array, so events is non-null whenever moments is not empty.
  const JsonNode* events = nullptr;
  for (const JsonNode::Member& m : root.members)
    if (m.key == "events") events = &m.value;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const Moment& e = moments[i];
    auto fail = [&](std::string_view what) {
      return r.fail(fmt::format("events[{}]", i), events->items[i], what);
    };
    // Each entry is checked against the window's appear time and the entry above it: times may
    // repeat but not go back, so 100, 100, 50 fails at events[2], and nothing may follow a close,
    // not even at the same time.
    if (e.at < s.window.appear) return fail("comes before the window appears");
    if (i > 0 && e.at < moments[i - 1].at) return fail("comes before the event above it");
    if (i > 0 && moments[i - 1].closes) return fail("comes after the window closed");
  }
  // Checked here rather than while reading, as "mics" may come after "events"; mic_events holds
  // the mic entries in file order, so counting mic entries walks it in step.
  std::size_t mic_index = 0;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    if (!is_mic_event(events->items[i])) continue;
    const MicEvent& e = s.mic_events[mic_index++];
    bool known = false;
    for (const MicDevice& m : s.mics) known = known || m.id == e.id;
    if (!known) return r.fail(fmt::format("events[{}]", i), events->items[i], "names no microphone of \"mics\"");
  }
  // Likewise "sound" may come after "events", so a sound event's device is checked only now.
  for (std::size_t i = 0; i < moments.size(); ++i)
    if (does(events->items[i], "sound") && !s.sound)
      return r.fail(fmt::format("events[{}]", i), events->items[i], "the scenario has no playback device");
  return {};
}

}  // namespace

// These words are the "do" values the file uses, read by read_action and written by scenario_json.
std::string_view action_name(WindowAction action) {
  switch (action) {
    case WindowAction::minimise: return "minimise";
    case WindowAction::restore: return "restore";
    case WindowAction::resize: return "resize";
    case WindowAction::close: return "close";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string_view sound_kind_name(SoundKind kind) {
  switch (kind) {
    case SoundKind::f32: return "f32";
    case SoundKind::i16: return "i16";
    case SoundKind::i32: return "i32";
    case SoundKind::i24: return "i24";
  }
  return "?";
}

std::string_view clock_name(ScenarioClock clock) {
  switch (clock) {
    case ScenarioClock::start: return "start";
    case ScenarioClock::capture: return "capture";
  }
  return "?";
}

std::string_view mic_state_name(MicState state) {
  switch (state) {
    case MicState::on: return "on";
    case MicState::missing: return "missing";
    case MicState::blocked: return "blocked";
  }
  return "?";
}

std::expected<Scenario, std::string> parse_scenario(std::string_view text) {
  // The JSON parser is given kMaxDepth as its nesting bound.
  auto root = parse_json(text, kMaxDepth);
  if (!root) return Failure("not JSON: " + root.error());
  Reader r(text);
  // Errors at the root have no path before the message.
  if (root->kind != JsonNode::Kind::object)
    return Failure(fmt::format("expected an object, found {}{}", describe_json_value(*root),
                               json_position(text, root->end)));
  Scenario s;
  std::vector<Moment> moments;
  auto read = r.members("", *root, kScenarioKeys,
                        [&](std::string_view key, const std::string& at, const JsonNode& v) -> Checked {
                          if (key == "clock") {
                            auto clock = r.word(at, v, kClocks, clock_name);
                            if (!clock) return Failure(clock.error());
                            s.clock = *clock;
                            return {};
                          }
                          if (key == "window") return read_window(r, at, v, s.window);
                          if (key == "events") return read_events(r, v, s, moments);
                          if (key == "sound") return read_sound(r, at, v, s.sound);
                          if (key == "mics") return read_mics(r, v, s);
                          // Only fps remains of kScenarioKeys: 1 to kMaxRate.
                          auto fps = r.whole32(at, v, 1, kMaxRate);
                          if (!fps) return Failure(fps.error());
                          s.fps = *fps;
                          return {};
                        });
  if (!read) return Failure(read.error());
  // Cross-key rules run once every key is read, whatever order the keys came in; the clock rule
  // after it points its error at the clock value, not at window.appear.
  if (auto c = check_timeline(r, *root, s, moments); !c) return Failure(c.error());
  // Before the first capture there is no time yet for a window to come in.
  if (s.clock == ScenarioClock::capture && s.window.appear != Ticks{0})
    for (const JsonNode::Member& m : root->members)
      if (m.key == "clock") return r.fail("clock", m.value, "a window timed from the capture appears at 0");
  return s;
}

// The file is read whole, in binary, and parsed as one text.
std::expected<Scenario, std::string> load_scenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure(fmt::format("cannot read the scenario {}: {}", path, std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  // bad() catches a read that failed partway through the file.
  if (in.bad()) return Failure(fmt::format("cannot read the scenario {}", path));
  auto s = parse_scenario(text.str());
  // Errors gain the file's path before the parser's own path.
  if (!s) return Failure(fmt::format("scenario {}: {}", path, s.error()));
  return s;
}

std::string scenario_json(const Scenario& s) {
  auto ms = [](Ticks t) { return whole_milliseconds(t); };
  // Every kind of event in one list in time order; at the same instant the
  // devices' come first, so none follows a close.
  Json events = Json::array();
  // devices_until merges the device events into the window events: before each window event, every
  // mic and sound event at or before its time is written.
  std::size_t next_mic = 0;
  bool sound_written = false;
  auto devices_until = [&](Ticks t) {
    for (;;) {
      const bool mic = next_mic < s.mic_events.size() && s.mic_events[next_mic].at <= t;
      const bool sound = s.sound_lost && !sound_written && *s.sound_lost <= t;
      // When the sound loss and a mic event fall at the same time, the sound is written first.
      if (sound && (!mic || *s.sound_lost <= s.mic_events[next_mic].at)) {
        events.push_back({{"at", ms(*s.sound_lost)}, {"do", "sound"}, {"state", "lost"}});
        sound_written = true;
      } else if (mic) {
        const MicEvent& e = s.mic_events[next_mic++];
        events.push_back({{"at", ms(e.at)}, {"do", "mic"}, {"id", e.id}, {"state", mic_state_name(e.state)}});
      } else {
        return;
      }
    }
  };
  for (const WindowEvent& e : s.events) {
    devices_until(e.at);
    Json event = {{"at", ms(e.at)}, {"do", action_name(e.action)}};
    if (e.action == WindowAction::resize) {
      event["width"] = e.size.width;
      event["height"] = e.size.height;
    }
    events.push_back(std::move(event));
  }
  // Ticks::max() writes every device event still left after the last window event.
  devices_until(Ticks::max());
  auto format = [](const SoundFormat& f) {
    return Json{{"rate", f.rate}, {"channels", f.channels}, {"kind", sound_kind_name(f.kind)}};
  };
  Json mics = Json::array();
  for (const MicDevice& m : s.mics) {
    Json mic = format(m.format);
    mic["id"] = m.id;
    mic["name"] = m.name;
    mic["default"] = m.is_default;
    mics.push_back(std::move(mic));
  }
  const WindowScript& w = s.window;
  Json window = {{"title", w.title},
                 {"pid", w.pid},
                 {"width", w.client.width},
                 {"height", w.client.height},
                 {"refresh", w.refresh},
                 {"appear", ms(w.appear)},
                 {"frame",
                  {{"left", w.frame.left}, {"top", w.frame.top}, {"right", w.frame.right},
                   {"bottom", w.frame.bottom}}}};
  // Every key is written, with sound as null when there is none, which read_sound reads back as no
  // playback device.
  return to_json_text(Json{{"clock", clock_name(s.clock)},
                           {"window", window},
                           {"fps", s.fps},
                           {"events", events},
                           {"sound", s.sound ? format(*s.sound) : Json(nullptr)},
                           {"mics", mics}});
}

}  // namespace orvelle::clips::sim
