// The study layer's message table.

#include "kirav/jyotish/study-messages.hpp"

#include <array>
#include <string>

#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/foreground-run.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {
namespace {

constexpr runtime::Message kMessages[] = {
    {"jyotish.study.unavailable", "This calculation is unavailable for these birth details.",
     "\u0907\u0928 \u091C\u0928\u094D\u092E \u0935\u093F\u0935\u0930\u0923\u094B\u0902 \u0915\u0947 \u0932\u093F\u090F "
     "\u092F\u0939 \u0917\u0923\u0928\u093E \u0909\u092A\u0932\u092C\u094D\u0927 \u0928\u0939\u0940\u0902 "
     "\u0939\u0948\u0964"},
    {"jyotish.study.not-requested", "This calculation was not requested.",
     "\u092F\u0939 \u0917\u0923\u0928\u093E \u092E\u093E\u0901\u0917\u0940 \u0928\u0939\u0940\u0902 \u0917\u0908 "
     "\u0925\u0940\u0964"},
    {"jyotish.study.first-annual-return", "The first annual return has not occurred yet.",
     "\u092A\u0939\u0932\u093E \u0935\u093E\u0930\u094D\u0937\u093F\u0915 "
     "\u092A\u094D\u0930\u0924\u094D\u092F\u093E\u0935"
     "\u0930\u094D\u0924\u0928 \u0905\u092D\u0940 \u0928\u0939\u0940\u0902 \u0939\u0941\u0906 \u0939\u0948\u0964"},
    {"jyotish.study.timeout", "The operation timed out.",
     "\u0915\u093E\u0930\u094D\u092F \u0915\u093E \u0938\u092E\u092F \u0938\u092E\u093E\u092A\u094D\u0924 \u0939\u094B "
     "\u0917\u092F\u093E\u0964"},

    {"jyotish.view.details", "Profile", "\u092A\u094D\u0930\u094B\u092B\u093C\u093E\u0907\u0932"},
    {"jyotish.view.report", "Jyotish Report",
     "\u091C\u094D\u092F\u094B\u0924\u093F\u0937 \u0930\u093F\u092A\u094B\u0930\u094D\u091F"},
    {"jyotish.view.mangal", "Mangal Dosha", "\u092E\u0902\u0917\u0932 \u0926\u094B\u0937"},
    {"jyotish.view.chalit", "Bhava Chalit", "\u092D\u093E\u0935 \u091A\u0932\u093F\u0924"},
    {"jyotish.view.ashtakavarga", "Ashtakavarga", "\u0905\u0937\u094D\u091F\u0915\u0935\u0930\u094D\u0917"},
    {"jyotish.view.jaimini", "Jaimini Karakas", "\u091C\u0948\u092E\u093F\u0928\u0940 \u0915\u093E\u0930\u0915"},
    {"jyotish.view.kp", "KP cuspal sub-lords",
     "\u0915\u0947\u092A\u0940 \u092D\u093E\u0935 \u0909\u092A-\u0938\u094D\u0935\u093E\u092E\u0940"},
    {"jyotish.view.annual", "Annual returns", "\u0935\u093E\u0930\u094D\u0937\u093F\u0915 \u092B\u0932"},
    {"jyotish.view.dasha", "Vimshottari Dasha",
     "\u0935\u093F\u0902\u0936\u094B\u0924\u094D\u0924\u0930\u0940 \u0926\u0936\u093E"},
    {"jyotish.view.dasha-reference", "Vimshottari Dasha: 120 years",
     "\u0935\u093F\u0902\u0936\u094B\u0924\u094D\u0924\u0930\u0940 \u0926\u0936\u093E: 120 \u0935\u0930\u094D\u0937"},
    {"jyotish.view.sade-sati", "Sade Sati", "\u0938\u093E\u0922\u093C\u0947\u0938\u093E\u0924\u0940"},
    {"jyotish.view.transits", "Current transits",
     "\u0935\u0930\u094D\u0924\u092E\u093E\u0928 \u0917\u094B\u091A\u0930"},
    {"jyotish.view.daily-moon", "Daily Moon study",
     "\u0926\u0948\u0928\u093F\u0915 \u091A\u0902\u0926\u094D\u0930 \u0905\u0927\u094D\u092F\u092F\u0928"},
    {"jyotish.partner-view.details", "Profile", "\u092A\u094D\u0930\u094B\u092B\u093C\u093E\u0907\u0932"},
    {"jyotish.partner-view.comparison", "Vara\u2013Vadhu comparison",
     "\u0935\u0930\u2013\u0935\u0927\u0942 \u0924\u0941\u0932\u0928\u093E"},
    {"jyotish.partner-view.signals", "Relationship signals",
     "\u0938\u0902\u092C\u0902\u0927 \u0938\u0902\u0915\u0947\u0924"},
    {"jyotish.partner-view.mangal", "Mangal Dosha", "\u092E\u0902\u0917\u0932 \u0926\u094B\u0937"},
    {"jyotish.partner-view.ashtakoot", "Ashtakoot comparison",
     "\u0905\u0937\u094D\u091F\u0915\u0942\u091F \u0924\u0941\u0932\u0928\u093E"},
    {"jyotish.partner-view.pathu", "Pathu Porutham",
     "\u092A\u0924\u094D\u0924\u0941 \u092A\u094B\u0930\u0941\u0924\u094D\u0924\u092E"},
    {"jyotish.partner-view.facts", "Relationship study",
     "\u0938\u0902\u092C\u0902\u0927 \u0905\u0927\u094D\u092F\u092F\u0928"},

    {"jyotish.fact.birth-date.label", "Birth date", "\u091C\u0928\u094D\u092E \u0924\u093F\u0925\u093F"},
    {"jyotish.fact.birth-date.detail", "The date of birth in the Gregorian calendar.",
     "\u0917\u094D\u0930\u0947\u0917\u094B\u0930\u093F\u092F\u0928 \u0915\u0948\u0932\u0947\u0902\u0921\u0930 "
     "\u092E\u0947\u0902 "
     "\u091C\u0928\u094D\u092E \u0915\u0940 \u0924\u093E\u0930\u0940\u0916\u0964"},
    {"jyotish.fact.birth-time.label", "Birth time", "\u091C\u0928\u094D\u092E \u0938\u092E\u092F"},
    {"jyotish.fact.birth-time.detail", "Sets the rising sign and house positions.",
     "\u0907\u0938\u0940 \u0938\u0947 \u0932\u0917\u094D\u0928 \u0914\u0930 \u092D\u093E\u0935\u094B\u0902 "
     "\u0915\u0940 "
     "\u0938\u094D\u0925\u093F\u0924\u093F \u0924\u092F \u0939\u094B\u0924\u0940 \u0939\u0948\u0964"},
    {"jyotish.fact.birthplace.label", "Birthplace", "\u091C\u0928\u094D\u092E \u0938\u094D\u0925\u093E\u0928"},
    {"jyotish.fact.birthplace.detail", "The location used to calculate the birth chart.",
     "\u091C\u0928\u094D\u092E \u0915\u0941\u0902\u0921\u0932\u0940 \u0915\u0940 \u0917\u0923\u0928\u093E \u0915\u093E "
     "\u0938\u094D\u0925\u093E\u0928\u0964"},
    {"jyotish.fact.timezone.label", "Timezone", "\u0938\u092E\u092F \u0915\u094D\u0937\u0947\u0924\u094D\u0930"},
    {"jyotish.fact.timezone.detail", "Converts local birth time to universal time.",
     "\u0938\u094D\u0925\u093E\u0928\u0940\u092F \u091C\u0928\u094D\u092E \u0938\u092E\u092F \u0915\u094B "
     "\u0938\u093E\u0930"
     "\u094D\u0935\u092D\u094C\u092E \u0938\u092E\u092F \u092E\u0947\u0902 \u092C\u0926\u0932\u0924\u093E "
     "\u0939\u0948\u0964"},
    {"jyotish.fact.coordinates.label", "Coordinates", "\u0928\u093F\u0930\u094D\u0926\u0947\u0936\u093E\u0902\u0915"},
    {"jyotish.fact.coordinates.detail", "Latitude and longitude of the birthplace.",
     "\u091C\u0928\u094D\u092E \u0938\u094D\u0925\u093E\u0928 \u0915\u093E \u0905\u0915\u094D\u0937\u093E\u0902\u0936 "
     "\u0914\u0930 \u0926\u0947\u0936\u093E\u0902\u0924\u0930\u0964"},
    {"jyotish.fact.ayanamsa.label", "Ayanamsa", "\u0905\u092F\u0928\u093E\u0902\u0936"},
    {"jyotish.fact.ayanamsa.detail", "The correction that aligns zodiac positions with the stars.",
     "\u0930\u093E\u0936\u093F \u0938\u094D\u0925\u093F\u0924\u093F\u092F\u094B\u0902 \u0915\u094B "
     "\u0924\u093E\u0930\u094B"
     "\u0902 \u0915\u0947 \u0905\u0928\u0941\u0938\u093E\u0930 \u0932\u093E\u0928\u0947 \u0935\u093E\u0932\u093E "
     "\u0938\u0902\u0936\u094B\u0927\u0928\u0964"},
    {"jyotish.fact.tithi.label", "Tithi", "\u0924\u093F\u0925\u093F"},
    {"jyotish.fact.tithi.detail", "The lunar day, measured by the Moon\u2019s angle from the Sun.",
     "\u091A\u0902\u0926\u094D\u0930 \u0926\u093F\u0935\u0938, \u091C\u094B \u0938\u0942\u0930\u094D\u092F "
     "\u0938\u0947 "
     "\u091A\u0902\u0926\u094D\u0930\u092E\u093E \u0915\u0940 \u0915\u094B\u0923\u0940\u092F \u0926\u0942\u0930\u0940 "
     "\u0938\u0947 \u092E\u093E\u092A\u093E \u091C\u093E\u0924\u093E \u0939\u0948\u0964"},
    {"jyotish.fact.vara.label", "Vara", "\u0935\u093E\u0930"},
    {"jyotish.fact.vara.detail", "The weekday counted from the preceding local sunrise.",
     "\u092A\u093F\u091B\u0932\u0947 \u0938\u094D\u0925\u093E\u0928\u0940\u092F "
     "\u0938\u0942\u0930\u094D\u092F\u094B\u0926"
     "\u092F \u0938\u0947 \u0917\u093F\u0928\u093E \u0917\u092F\u093E \u0938\u092A\u094D\u0924\u093E\u0939 "
     "\u0915\u093E "
     "\u0926\u093F\u0928\u0964"},
    {"jyotish.fact.nakshatra.label", "Nakshatra", "\u0928\u0915\u094D\u0937\u0924\u094D\u0930"},
    {"jyotish.fact.nakshatra.detail", "The Moon\u2019s star division; Pada identifies one of its four quarters.",
     "\u091A\u0902\u0926\u094D\u0930\u092E\u093E \u0915\u093E \u0924\u093E\u0930\u093E \u0916\u0902\u0921; "
     "\u092A\u0926 "
     "\u0909\u0938\u0915\u0947 \u091A\u093E\u0930 \u091A\u0930\u0923\u094B\u0902 \u092E\u0947\u0902 \u0938\u0947 "
     "\u090F\u0915 "
     "\u092C\u0924\u093E\u0924\u093E \u0939\u0948\u0964"},
    {"jyotish.fact.yoga.label", "Yoga", "\u092F\u094B\u0917"},
    {"jyotish.fact.yoga.detail", "One of 27 divisions of the Sun and Moon\u2019s combined zodiac positions.",
     "\u0938\u0942\u0930\u094D\u092F \u0914\u0930 \u091A\u0902\u0926\u094D\u0930\u092E\u093E \u0915\u0940 "
     "\u0938\u0902\u092F"
     "\u0941\u0915\u094D\u0924 \u0938\u094D\u0925\u093F\u0924\u093F \u0915\u0947 27 \u092D\u093E\u0917\u094B\u0902 "
     "\u092E"
     "\u0947\u0902 \u0938\u0947 \u090F\u0915\u0964"},
    {"jyotish.fact.karana.label", "Karana", "\u0915\u0930\u0923"},
    {"jyotish.fact.karana.detail", "Half of a Tithi, or lunar day.",
     "\u0924\u093F\u0925\u093F, \u092F\u093E\u0928\u0940 \u091A\u0902\u0926\u094D\u0930 \u0926\u093F\u0935\u0938, "
     "\u0915"
     "\u093E \u0906\u0927\u093E \u092D\u093E\u0917\u0964"},
    {"jyotish.fact.chandra-masa.label", "Chandra Masa", "\u091A\u093E\u0902\u0926\u094D\u0930 \u092E\u093E\u0938"},
    {"jyotish.fact.chandra-masa.detail", "The lunar month in the Purnimanta calendar, where months end at full Moon.",
     "\u092A\u0942\u0930\u094D\u0923\u093F\u092E\u093E\u0902\u0924 \u092A\u0902\u091A\u093E\u0902\u0917 \u0915\u093E "
     "\u091A\u093E\u0902\u0926\u094D\u0930 \u092E\u093E\u0938, \u091C\u093F\u0938\u092E\u0947\u0902 "
     "\u092E\u0939\u0940\u0928"
     "\u0947 \u092A\u0942\u0930\u094D\u0923\u093F\u092E\u093E \u092A\u0930 \u0938\u092E\u093E\u092A\u094D\u0924 "
     "\u0939\u094B"
     "\u0924\u0947 \u0939\u0948\u0902\u0964"},
    {"jyotish.fact.vikram-samvat.label", "Vikram Samvat",
     "\u0935\u093F\u0915\u094D\u0930\u092E \u0938\u0902\u0935\u0924"},
    {"jyotish.fact.vikram-samvat.detail", "The calendar year and its name in a repeating 60 year cycle.",
     "\u0915\u0948\u0932\u0947\u0902\u0921\u0930 \u0935\u0930\u094D\u0937 \u0914\u0930 60 \u0935\u0930\u094D\u0937 "
     "\u0915"
     "\u0947 \u091A\u0915\u094D\u0930 \u092E\u0947\u0902 \u0909\u0938\u0915\u093E \u0928\u093E\u092E\u0964"},
    {"jyotish.fact.chandra-rashi.label", "Chandra Rashi", "\u091A\u0902\u0926\u094D\u0930 \u0930\u093E\u0936\u093F"},
    {"jyotish.fact.chandra-rashi.detail", "The Moon\u2019s zodiac sign at birth.",
     "\u091C\u0928\u094D\u092E \u0915\u0947 \u0938\u092E\u092F \u091A\u0902\u0926\u094D\u0930\u092E\u093E \u0915\u0940 "
     "\u0930\u093E\u0936\u093F\u0964"},
    {"jyotish.fact.lagna.label", "Lagna", "\u0932\u0917\u094D\u0928"},
    {"jyotish.fact.lagna.detail", "The zodiac sign rising on the eastern horizon at birth.",
     "\u091C\u0928\u094D\u092E \u0915\u0947 \u0938\u092E\u092F \u092A\u0942\u0930\u094D\u0935\u0940 "
     "\u0915\u094D\u0937\u093F"
     "\u0924\u093F\u091C \u092A\u0930 \u0909\u0926\u093F\u0924 \u0930\u093E\u0936\u093F\u0964"},

    {"jyotish.diagram.north", "North Indian", "\u0909\u0924\u094D\u0924\u0930 \u092D\u093E\u0930\u0924\u0940\u092F"},
    {"jyotish.diagram.south", "South Indian",
     "\u0926\u0915\u094D\u0937\u093F\u0923 \u092D\u093E\u0930\u0924\u0940\u092F"},
    {"jyotish.diagram.house", "House", "\u092D\u093E\u0935"},
    {"jyotish.diagram.lagna", "Lagna", "\u0932\u0917\u094D\u0928"},
};

}  // namespace

// The span takes its length from the array type, so a new row is picked up without a count to
// update. It views the table rather than copying it, and the table has static storage, so a caller
// may keep the span for as long as the program runs.
std::span<const runtime::Message> studyMessages() { return kMessages; }

// Turns a view id written in camel case into the hyphenated id used by the table: "sadeSati" gives
// "jyotish.view.sade-sati", and "comparison" with partner set gives
// "jyotish.partner-view.comparison". The result is only assembled, not looked up, so a view id
// with no row still yields a well-formed string, and an empty view id yields the bare prefix. A
// new view therefore needs a row whose last part is exactly what this conversion produces.
std::string studyViewMessageId(std::string_view viewId, bool partner) {
  // The flag has to come from the caller because the view id alone does not settle the set:
  // "details" and "mangal" have a row under both prefixes. Their texts happen to be equal today,
  // but they are separate rows and can be worded differently for a person and for a pair.
  std::string id = partner ? "jyotish.partner-view." : "jyotish.view.";
  for (char c : viewId) {
    // Each capital gets its own hyphen, wherever it stands. "dailyMoon" becomes "daily-moon", but
    // "KP" would become "-k-p" and miss the "kp" row, so an abbreviation must be lower case in the
    // view id. The explicit range covers only the letters A to Z and does not depend on the
    // locale; digits, existing hyphens and the bytes of non-ASCII characters are copied as they
    // are. An id already written "daily-moon" therefore gives the same result as "dailyMoon".
    if (c >= 'A' && c <= 'Z') {
      id += '-';
      // The arithmetic is done in int, hence the cast back to char. For 'M' it is 77 - 65 + 97 =
      // 109, which is 'm'; this relies on both alphabets being contiguous, as they are in ASCII.
      id += static_cast<char>(c - 'A' + 'a');
    } else {
      id += c;
    }
  }
  return id;
}

// Goes from a fixed English sentence back to its message id, so that text already produced in
// English can be shown in another language. The comparison covers the whole content, so a
// different case, an added full stop or a trailing space counts as no match. The returned views
// point at string literals and stay valid after the argument's storage is gone.
std::string_view studyTextId(std::string_view text) {
  // The English column of the matching row must equal this constant word for word, because the
  // catalogue test looks up the returned id and expects the original text back. Rewording a
  // sentence means editing the constant and the row together; the comparison here would still
  // succeed after a one-sided edit, and the displayed English would silently change.
  if (text == kStudyUnavailable) return "jyotish.study.unavailable";
  if (text == kStudyNotRequested) return "jyotish.study.not-requested";
  if (text == kFirstAnnualReturnPending) return "jyotish.study.first-annual-return";
  if (text == kTimeoutErrorMessage) return "jyotish.study.timeout";
  // An unknown text is not an error: the caller gets an empty view and must test for it before
  // using it as an id. "Birth Nakshatra unavailable" is one such text. The view's data pointer is
  // null here, so it must not be handed to code that expects a C string.
  return {};
}

}  // namespace kirav::jyotish
