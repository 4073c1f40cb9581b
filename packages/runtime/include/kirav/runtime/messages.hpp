#pragma once
// Texts shown to people, kept by stable id with one text per language. A catalogue joins the
// tables of several modules (the engine's names, the application's screens); a text may name
// parameters as "{name}", filled by `format`. Ids are ASCII [a-z0-9._-], at most 64 bytes.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::runtime {

enum class Language { English, Hindi };

// "en" or "hi"; nothing for any other code.
std::optional<Language> languageFromCode(std::string_view code) noexcept;
// The language of a code, English for an unknown one.
Language languageOrEnglish(std::string_view code) noexcept;
std::string_view languageCode(Language language) noexcept;

struct Message {
  std::string_view id;
  std::string_view en;
  std::string_view hi;
  std::string_view text(Language language) const noexcept { return language == Language::Hindi ? hi : en; }
};

struct MessageArg {
  std::string_view name;
  std::string_view value;
};

inline constexpr std::size_t kMaxMessageIdBytes = 64;
// A formatted text is cut to this many UTF-16 units (parameters may come from outside).
inline constexpr std::size_t kMaxMessageUnits = 4000;

// True for an id of the allowed form.
bool validMessageId(std::string_view id) noexcept;

class MessageCatalogue {
 public:
  // Throws std::logic_error for a malformed or repeated id, or an empty text.
  explicit MessageCatalogue(std::initializer_list<std::span<const Message>> tables);

  bool contains(std::string_view id) const noexcept;
  // The text of `id`; std::out_of_range naming the id when there is none.
  std::string_view text(std::string_view id, Language language) const;
  // The text with each "{name}" replaced by its argument, cut to kMaxMessageUnits.
  // std::out_of_range for an unknown id, std::invalid_argument for a parameter without value.
  std::string format(std::string_view id, Language language, std::initializer_list<MessageArg> args) const;
  // Every message, ordered by id.
  const std::vector<const Message*>& messages() const noexcept { return sorted_; }

 private:
  const Message* find(std::string_view id) const noexcept;
  std::vector<const Message*> sorted_;
};

// Fills the "{name}" parameters of a pattern (the rule `format` applies).
std::string fillMessage(std::string_view pattern, std::initializer_list<MessageArg> args);

}  // namespace kirav::runtime
