#pragma once
// Transliteration between the scheme maps, and script detection. The maps are compiled in
// (generated from npm @indic-transliteration/common_maps); the engine that reads them is set up
// once, on first use, shared by every later call, and set up again after a failed attempt.
//
// Conversion reads the source by longest match over its map, one Devanagari unit at a time:
// a Brahmic consonant carries an inherent a unless a vowel sign or virama follows it; in a
// romanisation a consonant not followed by a vowel is dead. Text that no map entry matches
// passes through unchanged (invalid UTF-8 as U+FFFD). Any input gives a result; texts above
// kMaxTextBytes are refused with TextTooLong.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "kirav/sanskrit/schemes.hpp"

namespace kirav::sanskrit {

inline constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

struct TextTooLong : std::length_error {
  TextTooLong() : std::length_error("The text is longer than 4 MiB; transliterate it in parts.") {}
};

// The engine could not be set up (a damaged table); the next use tries again.
struct EngineUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Engine {
 public:
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Between two maps by their names (`readingScripts` and the engine schemes' maps); nullopt
  // when either is unknown.
  std::optional<std::string> transliterate(std::string_view text, std::string_view fromMap,
                                           std::string_view toMap) const;
  std::string transliterate(std::string_view text, Scheme from, Scheme to) const;

  // The scheme a text is written in: the Brahmic script most of its letters belong to, or for
  // Latin text IAST (or ISO 15919) by its diacritics, else ITRANS, SLP1 or Harvard–Kyoto by
  // the spellings only that scheme uses. nullopt for text without letters.
  std::optional<Scheme> detect(std::string_view text) const;

  bool hasMap(std::string_view map) const;
  // The map names the engine holds, sorted.
  std::vector<std::string_view> maps() const;

  struct Tables;
  explicit Engine(std::unique_ptr<Tables> tables);

 private:
  std::unique_ptr<Tables> tables_;
};

// The engine over the compiled tables; throws EngineUnavailable when they do not make one.
std::shared_ptr<const Engine> buildEngine();

// A first-use set-up shared by all callers: a finished set-up is kept, a failed one forgotten
// so that the next call tries again. Thread-safe.
class EngineLoader {
 public:
  using Build = std::function<std::shared_ptr<const Engine>()>;
  explicit EngineLoader(Build build = buildEngine);
  std::shared_ptr<const Engine> load();  // rethrows the set-up's failure
  bool loaded() const;

 private:
  Build build_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Engine> engine_;
};

// The process's loader (`loadVidyut`).
std::shared_ptr<const Engine> loadEngine();

}  // namespace kirav::sanskrit
