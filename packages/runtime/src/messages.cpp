/*
 * Looks up bilingual message texts by id and fills in their parameters. The MessageCatalogue
 * constructor checks the tables and builds sorted_, an id-ordered list of pointers that find()
 * searches by halves. text() and format() rest on find(), and format() hands the chosen pattern to
 * fillMessage(). The pointers refer to the caller's tables, so these must outlive the catalogue.
 */
#include "kirav/runtime/messages.hpp"

#include <algorithm>
#include <stdexcept>

#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {

std::optional<Language> languageFromCode(std::string_view code) noexcept {
  if (code == "en") return Language::English;
  if (code == "hi") return Language::Hindi;
  return std::nullopt;
}

// The match in languageFromCode() is exact, so "EN" or "hi-IN" also ends up as English.
Language languageOrEnglish(std::string_view code) noexcept {
  return languageFromCode(code).value_or(Language::English);
}

std::string_view languageCode(Language language) noexcept { return language == Language::Hindi ? "hi" : "en"; }

bool validMessageId(std::string_view id) noexcept {
  if (id.empty() || id.size() > kMaxMessageIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

MessageCatalogue::MessageCatalogue(std::initializer_list<std::span<const Message>> tables) {
  for (const auto& table : tables)
    for (const Message& m : table) {
      // The id is checked first, so the later errors can quote it in full; here it may have any
      // length and is cut to 80 bytes.
      if (!validMessageId(m.id)) throw std::logic_error("malformed message id: " + std::string(m.id.substr(0, 80)));
      if (m.en.empty() || m.hi.empty()) throw std::logic_error("message without a text: " + std::string(m.id));
      sorted_.push_back(&m);
    }
  std::sort(sorted_.begin(), sorted_.end(), [](const Message* a, const Message* b) { return a->id < b->id; });
  // Sorting has put equal ids side by side, so comparing neighbours finds a repeat even across
  // tables.
  const auto repeated = std::adjacent_find(sorted_.begin(), sorted_.end(),
                                           [](const Message* a, const Message* b) { return a->id == b->id; });
  if (repeated != sorted_.end()) throw std::logic_error("message id given twice: " + std::string((*repeated)->id));
}

const Message* MessageCatalogue::find(std::string_view id) const noexcept {
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                                   [](const Message* m, std::string_view key) { return m->id < key; });
  // lower_bound gives the first id not below the key, which can be the end or a different id.
  return it == sorted_.end() || (*it)->id != id ? nullptr : *it;
}

bool MessageCatalogue::contains(std::string_view id) const noexcept { return find(id) != nullptr; }

std::string_view MessageCatalogue::text(std::string_view id, Language language) const {
  const Message* m = find(id);
  if (!m) throw std::out_of_range("no message with the id " + std::string(id.substr(0, kMaxMessageIdBytes)));
  return m->text(language);
}

std::string MessageCatalogue::format(std::string_view id, Language language,
                                     std::initializer_list<MessageArg> args) const {
  return fillMessage(text(id, language), args);
}

std::string fillMessage(std::string_view pattern, std::initializer_list<MessageArg> args) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const auto open = pattern.find('{', i);
    const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
    // A brace that is never closed is ordinary text, and the rest is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(pattern.substr(i));
      break;
    }
    out.append(pattern.substr(i, open - i));
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    const auto arg = std::find_if(args.begin(), args.end(), [&](const MessageArg& a) { return a.name == name; });
    if (arg == args.end()) throw std::invalid_argument("no value for the parameter {" + std::string(name) + "}");
    out.append(arg->value);
    // For "Hi {n}!" open is 3 and close is 5, so name is "n" and scanning resumes at 6. The
    // inserted value is not searched for braces.
    i = close + 1;
  }
  // UTF-8 text never has more UTF-16 units than bytes, so a result within the limit in bytes needs
  // no cut.
  if (out.size() > kMaxMessageUnits) return truncateUtf16(out, kMaxMessageUnits);
  return out;
}

}  // namespace kirav::runtime
