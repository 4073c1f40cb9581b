/*
 * Exercises a catalogue of English and Hindi texts: tables of rows are joined into one lookup by
 * id, and format fills the {name} places of the text it finds. Faulty tables are refused when the
 * catalogue is built, whereas an unknown id or a missing parameter throws at the call. The two
 * shared tables are constexpr, and the tests that need a catalogue build their own from them.
 */
#include "kirav/runtime/messages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

// A row is an id, the English text and the Hindi text. In row.until the parameter's place differs
// between the languages, which is why parameters go by name.
constexpr std::array<Message, 3> kFirst{{
    {"card.title", "Daily Panchang", "दैनिक पंचांग"},
    {"row.until", "Until {time}", "{time} तक"},
    {"row.span", "{start} to {end}", "{start} से {end}"},
}};
constexpr std::array<Message, 1> kSecond{{{"graha.sun", "Sun", "सूर्य"}}};

TEST(Messages, TablesJoinAndTextsFollowTheLanguage) {
  const MessageCatalogue c({kFirst, kSecond});
  EXPECT_EQ(c.text("card.title", Language::English), "Daily Panchang");
  EXPECT_EQ(c.text("card.title", Language::Hindi), "दैनिक पंचांग");
  EXPECT_EQ(c.text("graha.sun", Language::Hindi), "सूर्य");
  EXPECT_TRUE(c.contains("graha.sun"));
  EXPECT_FALSE(c.contains("graha.moon"));
  ASSERT_EQ(c.messages().size(), 4u);
  EXPECT_EQ(c.messages().front()->id, "card.title");
}

TEST(Messages, NamedParametersAreFilledInAnyOrder) {
  const MessageCatalogue c({kFirst});
  EXPECT_EQ(c.format("row.span", Language::English, {{"end", "7 PM"}, {"start", "6 AM"}}), "6 AM to 7 PM");
  EXPECT_EQ(c.format("row.until", Language::Hindi, {{"time", "6:05"}}), "6:05 तक");
  // A value is copied as it is: braces inside it are not read as parameters.
  EXPECT_EQ(fillMessage("{a}{b}", {{"a", "{b}"}, {"b", "x"}}), "{b}x");
  // A brace that is not closed is ordinary text, not an error.
  EXPECT_EQ(fillMessage("no parameters {", {}), "no parameters {");
}

TEST(Messages, FaultsAreClearErrors) {
  const MessageCatalogue c({kFirst});
  EXPECT_THROW((void)c.text("card.missing", Language::English), std::out_of_range);
  EXPECT_THROW((void)c.format("row.until", Language::English, {}), std::invalid_argument);
  // Three faults are refused at construction: an id with capitals and a space, an empty text, and
  // an id that appears twice.
  constexpr std::array<Message, 1> bad{{{"Card Title", "x", "y"}}};
  constexpr std::array<Message, 1> empty{{{"card.empty", "x", ""}}};
  EXPECT_THROW(MessageCatalogue({bad}), std::logic_error);
  EXPECT_THROW(MessageCatalogue({empty}), std::logic_error);
  EXPECT_THROW(MessageCatalogue({kFirst, kFirst}), std::logic_error);
}

TEST(Messages, AFormattedTextIsBounded) {
  const std::string value(kMaxMessageUnits + 10, 'a');
  // The value alone is ten units over the limit; the result is cut to exactly the limit, not
  // refused.
  EXPECT_EQ(utf16Length(fillMessage("{v}!", {{"v", value}})), kMaxMessageUnits);
}

TEST(Messages, LanguageCodes) {
  struct Case {
    std::string_view code;
    std::optional<Language> language;
  };
  // Codes must match exactly, so "HI" is unknown; languageOrEnglish then falls back to English.
  for (const auto& [code, language] :
       {Case{"en", Language::English}, Case{"hi", Language::Hindi}, Case{"fr", {}}, Case{"", {}}, Case{"HI", {}}}) {
    EXPECT_EQ(languageFromCode(code), language) << code;
    EXPECT_EQ(languageOrEnglish(code), language.value_or(Language::English)) << code;
  }
  EXPECT_EQ(languageCode(Language::Hindi), "hi");
  EXPECT_EQ(languageCode(Language::English), "en");
}

}  // namespace
}  // namespace kirav::runtime
