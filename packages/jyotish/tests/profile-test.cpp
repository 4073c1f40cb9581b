/*
 * Checks the path of a birth record from the entry form to stored text and back. Form values
 * become a record or a refusal with a reason, the record is written as JSON, and loading either
 * raises on a bad record or treats it as absent. A pair of records yields a key that ties a saved
 * partner order to exactly those two people in that sequence. The last tests drive a stateful
 * holder over a store with switchable failures and a manual clock, and compare its state with the
 * stored contents after each operation.
 */
#include "kirav/jyotish/profile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/records.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using engine::utcInstant;

// Midnight UTC is 05:30 in Asia/Kolkata. The future-time cases lean on this: 05:30 local is
// exactly now and is accepted, while 05:31 is refused.
const Instant kNow = utcInstant(2026, 1, 1);

// The name is padded with spaces on purpose, so that a created record shows whether it was
// trimmed.
JyotishForm form(std::string date, std::string time, engine::ObserverLocation place = defaultJyotishBirthplace()) {
  return {"  Asha  ", "female", std::move(date), std::move(time), std::move(place)};
}

// The default coordinates only need to be valid; the tests that use this helper vary the zone.
engine::ObserverLocation place(std::string zone, double lat = 40, double lng = -74) {
  return {"Somewhere", "Detail", lat, lng, std::move(zone)};
}

TEST(Profile, CreatesTheRecordOfABirth) {
  const JyotishProfileResult r = createJyotishProfile(form("2001-09-05", "11:45:07"), kNow);
  ASSERT_TRUE(r.ok) << r.error;
  const JyotishProfile& p = *r.profile;
  EXPECT_EQ(p.name, "Asha");
  // 11:45:07 less 5 hours 30 minutes is 06:15:07 UTC.
  EXPECT_EQ(p.birthDate, "2001-09-05T06:15:07.000Z");
  EXPECT_EQ(p.timezoneOffsetMinutes, 330);
  EXPECT_EQ(p.location, "Ujjain, Madhya Pradesh, India");
  // Compares the exact text, so the key order and the number format are part of the stored form.
  EXPECT_EQ(writeJyotishProfile(p),
            "{\"name\":\"Asha\",\"gender\":\"female\",\"birthDate\":\"2001-09-05T06:15:07.000Z\",\"latitude\":23.1765,"
            "\"longitude\":75.7885,\"timezone\":\"Asia/Kolkata\",\"timezoneOffsetMinutes\":330,\"location\":\"Ujjain, "
            "Madhya Pradesh, India\"}");
  EXPECT_EQ(parseJyotishProfile(writeJyotishProfile(p)), p);
  // A one-digit second is accepted here, while a one-digit hour and a three-digit second are
  // refused below. June is summer time in New York, four hours behind UTC, hence -240: offsets
  // east of Greenwich are positive.
  EXPECT_EQ(createJyotishProfile(form("1990-06-01", "09:05:7", place("America/New_York")), kNow)
                .profile->timezoneOffsetMinutes,
            -240);
  // Local mean time: +05:21:10 rounds to 321 minutes, the instant keeps its seconds.
  const auto lmt = createJyotishProfile(form("1903-06-01", "12:00"), kNow);
  // 12:00:00 less 05:21:10 is 06:38:50. Working from the rounded 321 minutes would give 06:39:00
  // instead.
  EXPECT_EQ(lmt.profile->birthDate, "1903-06-01T06:38:50.000Z");
  EXPECT_EQ(lmt.profile->timezoneOffsetMinutes, 321);
}

TEST(Profile, RefusalsComeInTheirOrder) {
  // An empty error means that the case checks the reason alone; the wording is compared once for
  // each reason.
  struct Case {
    JyotishForm form;
    std::string_view reason;
    std::string_view error;
  };
  JyotishForm longName = form("2001-09-05", "11:45");
  longName.name = std::string(201, 'a');
  // Both the place and the time are bad, so the reason shows which check comes first: the location
  // is judged before the clock.
  JyotishForm blankPlace = form("2001-09-05", "99:99", {"  ", "", 23, 75, "Asia/Kolkata"});
  // The gaps come from clock changes. In Kolkata 00:00 to 01:00 was skipped on 1 October 1941, and
  // in New York 02:00 to 03:00 on 14 March 2021. The Amsterdam gap lasted 28 seconds, so 00:00:10
  // falls inside it and a check by whole minutes would miss it. In New York 01:30 on 7 November
  // 2021 happened twice. "+05:30" is a usable offset but not a zone name, so it fails as a
  // location.
  const Case cases[] = {
      {longName, kReasonInvalidArguments, "Shorten the name or the birthplace and try again."},
      {form(std::string(65, '1'), "11:45"), kReasonInvalidArguments, ""},
      {blankPlace, kReasonLocation, "Select a place with valid coordinates and an IANA timezone."},
      {form("2001-09-05", "11:45", place("Mars/Olympus")), kReasonLocation, ""},
      {form("2001-09-05", "11:45", place("+05:30")), kReasonLocation, ""},
      {form("2001-02-30", "11:45"), kReasonClock, "Enter a valid birth date and time in the shown format."},
      {form("2001-09-05", "24:00"), kReasonClock, ""},
      {form("2001-09-05", "9:05"), kReasonClock, ""},
      {form("2001-09-05", "09:05:123"), kReasonClock, ""},
      {form("1941-10-01", "00:30"), kReasonNonexistentTime,
       "That local birth time does not exist at the selected birthplace."},
      {form("2021-03-14", "02:30", place("America/New_York")), kReasonNonexistentTime, ""},
      {form("1937-07-01", "00:00:10", place("Europe/Amsterdam", 52.37, 4.9)), kReasonNonexistentTime, ""},
      {form("2021-11-07", "01:30", place("America/New_York")), kReasonAmbiguousTime,
       "That local birth time occurs twice at the selected birthplace. An exact instant needs the recorded UTC "
       "offset."},
      {form("2026-01-01", "05:31"), kReasonFutureTime, "Birth date and time cannot be in the future."},
      {form("1899-12-31", "23:00"), kReasonOutOfRange, "Enter a birth date from 1900 onwards."},
  };
  for (const Case& c : cases) {
    const JyotishProfileResult r = createJyotishProfile(c.form, kNow);
    EXPECT_FALSE(r.ok) << c.form.birthDate << " " << c.form.birthTime;
    EXPECT_EQ(r.reason, c.reason) << c.form.birthDate << " " << c.form.birthTime;
    if (!c.error.empty()) {
      EXPECT_EQ(r.error, c.error);
    }
  }
  // A birth at exactly now is accepted.
  EXPECT_TRUE(createJyotishProfile(form("2026-01-01", "05:30"), kNow).ok);
}

TEST(Profile, ARepeatedHourOffersBothInstantsAndSavesTheChosenOne) {
  // At midnight ending 14 May 1942 the clocks went back from +06:30 to +05:30, so 23:30 happened
  // twice: at 17:00 and at 18:00 UTC.
  const JyotishForm f = form("1942-05-14", "23:30");
  const JyotishProfileResult refused = createJyotishProfile(f, kNow);
  ASSERT_EQ(refused.reason, kReasonAmbiguousTime);
  ASSERT_EQ(refused.choices.size(), 2u);
  // The choices are in time order, earlier instant first. The offset is in seconds here, 6 * 3600
  // + 1800 = 23400, while the saved record holds minutes.
  EXPECT_EQ(refused.choices[0], (BirthInstantChoice{utcInstant(1942, 5, 14, 17), 6 * 3600 + 1800, "UTC+06:30"}));
  EXPECT_EQ(refused.choices[1], (BirthInstantChoice{utcInstant(1942, 5, 14, 18), 5 * 3600 + 1800, "UTC+05:30"}));
  const JyotishProfileResult chosen = createJyotishProfile(f, kNow, refused.choices[1].instant);
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.profile->birthDate, "1942-05-14T18:00:00.000Z");
  EXPECT_EQ(chosen.profile->timezoneOffsetMinutes, 330);
  // 16:00 UTC is neither of the two candidates, so the choice is not taken and the time remains
  // ambiguous.
  EXPECT_EQ(createJyotishProfile(f, kNow, utcInstant(1942, 5, 14, 16)).reason, kReasonAmbiguousTime);
  const auto west = createJyotishProfile(form("2021-11-07", "01:30", place("America/New_York")), kNow);
  // The label uses the typographic minus sign U+2212, not a hyphen, so a comparison with plain "-"
  // would fail.
  EXPECT_EQ(west.choices[0].label, "UTC\u221204:00");
}

TEST(Profile, FormValuesOfASavedRecord) {
  JyotishProfile p = *createJyotishProfile(form("2001-09-05", "11:45:07", jyotishBirthplaces()[1]), kNow).profile;
  JyotishForm back = profileToJyotishForm(p);
  EXPECT_EQ(back.birthDate, "2001-09-05");
  EXPECT_EQ(back.birthTime, "11:45:07");
  // The record keeps the place as one line of text, yet the form gets back the listed birthplace
  // in full, with its separate label and detail.
  EXPECT_EQ(back.birthplace, jyotishBirthplaces()[1]);
  // With a changed latitude the record no longer agrees with the listed place, so the whole stored
  // text becomes the label and the detail stays empty.
  p.latitude = 25.3177;
  back = profileToJyotishForm(p);
  EXPECT_EQ(back.birthplace.label, "Varanasi, Uttar Pradesh, India");
  EXPECT_EQ(back.birthplace.detail, "");
  // Zero seconds are left out of the form's time: 06:15:00 UTC comes back as 11:45, not 11:45:00.
  p.birthDate = "2001-09-05T06:15:00.000Z";
  EXPECT_EQ(profileToJyotishForm(p).birthTime, "11:45");
}

TEST(Profile, StoredRecordsOutsideTheirFormReadAsAbsent) {
  const std::string good = writeJyotishProfile(*createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile);
  // Replaces the first occurrence in a copy of the good record. The searched text must be present:
  // otherwise find gives npos and replace throws std::out_of_range.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each text breaks one rule: JSON syntax, an object at the top, a text name, a known gender, a
  // birth year in range, a readable date, a latitude within 90 degrees, a known zone, a
  // whole-minute offset, and the presence of the location key.
  for (const std::string& bad :
       {std::string("not json"), std::string("[]"), with("\"Asha\"", "7"), with("\"female\"", "\"other\""),
        with("2001-09-05T06:15:00.000Z", "1850-09-05T06:15:00.000Z"), with("2001-09-05T06:15:00.000Z", "yesterday"),
        with("23.1765", "123.5"), with("Asia/Kolkata", "Mars/Olympus"), with("330", "330.5"),
        with("\"location\":\"Ujjain", "\"place\":\"Ujjain")})
    EXPECT_FALSE(parseJyotishProfile(bad)) << bad;
}

TEST(Profile, LoadersRaiseAndReadersTolerate) {
  runtime::MemoryKeyValueStore store;
  const JyotishProfile p = *createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile;
  // An absent record is not an error, even for the loader that throws on a malformed one.
  EXPECT_FALSE(loadJyotishProfile(store));
  saveJyotishProfile(store, p);
  // Valid JSON with a name of the wrong type. It separates the two ways of reading: the loader
  // throws, the reader returns nothing, and the personal record under its own key is unaffected.
  store.set(kPartnerProfileKey, "{\"name\":1}");
  EXPECT_EQ(loadJyotishProfile(store), p);
  EXPECT_THROW(loadJyotishPartnerProfile(store), InvalidSavedRecord);
  EXPECT_FALSE(readJyotishPartnerProfile(store));
  EXPECT_EQ(readJyotishProfile(store), p);
  removeJyotishProfile(store);
  EXPECT_FALSE(store.get(kProfileKey));
}

TEST(Profile, PairKeyAndPairingOrder) {
  const JyotishProfile a = *createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile;
  const JyotishProfile b = *createJyotishProfile(form("1999-01-02", "03:04"), kNow).profile;
  // djb2-xor over "2001-09-05T06:15:00.000Z|23.1765|75.7885|Asia/Kolkata::1998-12-...".
  const std::string key = relationshipPairKey(a, b);
  EXPECT_EQ(key.rfind("pair-", 0), 0u);
  // The key depends on who comes first, which is why an order saved for one sequence is not found
  // for the other.
  EXPECT_NE(key, relationshipPairKey(b, a));
  JyotishProfile astral = a;
  astral.timezone = "\xF0\x9F\x8C\x8D";  // a code point above the BMP hashes its high surrogate
  EXPECT_NE(relationshipPairKey(astral, b), key);

  runtime::MemoryKeyValueStore store;
  EXPECT_FALSE(loadPartnerStudyOrder(store, &a, &b));
  savePartnerStudyOrder(store, kPartnerVara, a, b);
  EXPECT_EQ(loadPartnerStudyOrder(store, &a, &b), "partner-vara");
  // The stored key was made from a then b, so the swapped pair does not match and gets no order.
  EXPECT_FALSE(loadPartnerStudyOrder(store, &b, &a));
  EXPECT_FALSE(loadPartnerStudyOrder(store, &a, nullptr));
  // The key is right but "both" is not a known order, so the entry counts as absent. The broken
  // JSON below is treated the same way and does not throw.
  store.set(kPartnerStudyOrderKey, "{\"order\":\"both\",\"pairKey\":\"" + key + "\"}");
  EXPECT_FALSE(loadPartnerStudyOrder(store, &a, &b));
  store.set(kPartnerStudyOrderKey, "{");
  EXPECT_FALSE(loadPartnerStudyOrder(store, &a, &b));
  // The same matching without a store: the order is returned only while the given key belongs to
  // the two current records.
  EXPECT_EQ(establishedPartnerStudyOrder("self-vara", key, &a, &b), "self-vara");
  EXPECT_FALSE(establishedPartnerStudyOrder("self-vara", key, &b, &a));
}

TEST(Profile, KnownPairKey) {
  // The hash by hand for a one-character text on each side is checked by the form's own rule:
  // h = 5381; h = (h * 33) ^ unit, in signed 32-bit arithmetic, shown unsigned in base 36.
  JyotishProfile a;
  a.birthDate = "x";
  a.latitude = 0.5;
  // At a magnitude of 1e21 the number is written with an exponent, as JavaScript does, so the
  // hashed text must contain "-1e+21" and not a long row of digits.
  a.longitude = -1e21;
  a.timezone = "Z";
  int32_t h = 5381;
  // Fields are joined by "|" and the two people by "::". The multiplication below is done unsigned
  // because signed overflow is undefined in C++.
  for (char c : std::string("x|0.5|-1e+21|Z::x|0.5|-1e+21|Z"))
    h = static_cast<int32_t>(static_cast<uint32_t>(h) * 33u) ^ c;
  uint32_t u = static_cast<uint32_t>(h);
  std::string digits;
  // Digits come out lowest first, so each goes in at the front. The do loop gives "0" for a hash
  // of zero, where a plain while would give nothing.
  do digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % 36]);
  while (u /= 36);
  EXPECT_EQ(relationshipPairKey(a, a), "pair-" + digits);
}

TEST(Profile, ValidationMessages) {
  // An empty string stands for "no message", that is, a valid input. Coordinates may be numbers or
  // the text of a form field.
  const auto check = [](BirthWallTime w, std::string zone, std::variant<double, std::string> lat,
                        std::variant<double, std::string> lng) {
    return validateJyotishProfile({w, std::move(zone), std::move(lat), std::move(lng)}).value_or("");
  };
  const BirthWallTime ok{2001, 9, 5, 11, 45, 0};
  EXPECT_EQ(check(ok, "Asia/Kolkata", 23.0, std::string("75.5")), "");
  EXPECT_EQ(check({2001, 2, 30, 1, 0, 0}, "Asia/Kolkata", 0.0, 0.0), "Enter a valid local birth date and time.");
  EXPECT_EQ(check({1941, 10, 1, 0, 30, 0}, "Asia/Kolkata", 0.0, 0.0),
            "That local birth time does not exist in the selected timezone.");
  EXPECT_EQ(check(ok, "Mars/Olympus", 0.0, 0.0), "Select a birthplace with a valid timezone from the search results.");
  // A blank text is refused and not read as 0, which would be a valid latitude.
  EXPECT_EQ(check(ok, "Asia/Kolkata", std::string(" "), 0.0),
            "Latitude must be a number from \u221290\u00b0 to 90\u00b0.");
  EXPECT_EQ(check(ok, "Asia/Kolkata", std::string("91"), 0.0),
            "Latitude must be a number from \u221290\u00b0 to 90\u00b0.");
  // The division gives infinity, which must fail the range check like any other number beyond 90.
  EXPECT_EQ(check(ok, "Asia/Kolkata", 1.0 / 0.0, 0.0), "Latitude must be a number from \u221290\u00b0 to 90\u00b0.");
  EXPECT_EQ(check(ok, "Asia/Kolkata", 0.0, std::string("east")),
            "Longitude must be a number from \u2212180\u00b0 to 180\u00b0.");
}

TEST(Profile, AgeAndCity) {
  // The exact 24th anniversary, down to the minute: 2025 - 2001 = 24. One day earlier the age is
  // still 23.
  const Instant birthday = utcInstant(2025, 9, 5, 6, 15);
  EXPECT_EQ(approximateJyotishAge("2001-09-05T06:15:00.000Z", birthday), 24);
  EXPECT_EQ(approximateJyotishAge("2001-09-05T06:15:00.000Z", birthday - 86'400'000), 23);
  // A birth later than the given time has no age, so the result is empty and not negative.
  EXPECT_EQ(approximateJyotishAge("2001-09-05T06:15:00.000Z", utcInstant(2000, 1, 1)), std::nullopt);
  EXPECT_EQ(approximateJyotishAge("not a date", birthday), std::nullopt);
  EXPECT_EQ(jyotishProfileCity("Ujjain, Madhya Pradesh, India"), "Ujjain");
  EXPECT_EQ(jyotishProfileCity(std::string(81, 'a')), "Unavailable");
  EXPECT_EQ(jyotishProfileCity(" , India"), "Unavailable");
  // The first part, "28.61", is a bare number and so is taken as a coordinate, not a city. The
  // street address below also starts with digits but contains words, so it is kept.
  EXPECT_EQ(jyotishProfileCity("28.61, 77.20"), "Unavailable");
  EXPECT_EQ(jyotishProfileCity("-28.61"), "Unavailable");
  EXPECT_EQ(jyotishProfileCity("1600 Pennsylvania Avenue, Washington"), "1600 Pennsylvania Avenue");
}

// A store that fails on demand.
class FlakyStore final : public runtime::KeyValueStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw runtime::StorageError("read failed");
    // A slow read is imitated by moving the manual clock, so the tests do not really wait. A
    // failing read throws before this and takes no time.
    clock.advance(readMs);
    return inner.get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    if (failWrites) throw runtime::StorageError("write failed");
    inner.set(key, value);
  }
  void remove(std::string_view key) override {
    if (failWrites) throw runtime::StorageError("write failed");
    inner.remove(key);
  }
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override { return inner.list(prefix); }
  runtime::MemoryKeyValueStore inner;
  runtime::ManualClock clock;
  bool failReads = false, failWrites = false;
  double readMs = 0;
};

TEST(Records, OperationsKeepTheStateInStepWithTheStore) {
  FlakyStore store;
  // The holder is given the store's own clock, which is how the delay of each read becomes visible
  // to it.
  JyotishRecords records(store, store.clock);
  // Nothing is read at construction: there is no state until the first reload, which turns an
  // empty store into a default state.
  EXPECT_FALSE(records.records());
  ASSERT_TRUE(records.reload());
  EXPECT_EQ(*records.records(), JyotishRecordsState{});
  const JyotishProfile a = *createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile;
  const JyotishProfile b = *createJyotishProfile(form("1999-01-02", "03:04"), kNow).profile;
  // With no pair saved there is nothing to tie an order to, so the call fails and leaves a
  // message. The next successful save clears it.
  EXPECT_FALSE(records.setOrder("partner-vara"));
  EXPECT_EQ(records.storageError(), "Something went wrong");
  ASSERT_TRUE(records.savePersonal(a));
  EXPECT_EQ(records.storageError(), "");
  ASSERT_TRUE(records.savePartner(b));
  ASSERT_TRUE(records.setOrder("partner-vara"));
  EXPECT_EQ(records.records()->confirmedOrder, "partner-vara");
  // Reads from the store again, which shows that the order was written and not only held in
  // memory.
  ASSERT_TRUE(records.reload());
  EXPECT_EQ(records.records()->order, "partner-vara");
  // Saving the personal record clears the order of the old pair.
  ASSERT_TRUE(records.savePersonal(b));
  EXPECT_EQ(records.records()->order, "self-vara");
  EXPECT_FALSE(store.inner.get(kPartnerStudyOrderKey));
  // A failing write: false, the records read again, the error shown until the next operation.
  store.failWrites = true;
  EXPECT_FALSE(records.removePartner());
  EXPECT_EQ(records.records()->partner, b);
  store.failWrites = false;
  ASSERT_TRUE(records.removePartner());
  EXPECT_EQ(records.storageError(), "");
  EXPECT_FALSE(records.records()->partner);
  ASSERT_TRUE(records.savePartner(a));
  // Removing the personal record also removes the partner saved just before: both the state and
  // the stored keys end up empty.
  ASSERT_TRUE(records.removePersonal());
  EXPECT_EQ(*records.records(), JyotishRecordsState{});
  EXPECT_TRUE(store.inner.list("jyotish.").empty());
}

TEST(Records, OneInvalidRecordLeavesTheOther) {
  FlakyStore store;
  const JyotishProfile a = *createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile;
  saveJyotishProfile(store.inner, a);
  // Broken text in one record makes that record absent, but the reload still succeeds and reports
  // no loading error.
  store.inner.set(kPartnerProfileKey, "{broken");
  JyotishRecords records(store, store.clock);
  ASSERT_TRUE(records.reload());
  EXPECT_EQ(records.records()->personal, a);
  EXPECT_FALSE(records.records()->partner);
  EXPECT_FALSE(records.loadingError());
  EXPECT_EQ(store.inner.get(kPartnerProfileKey), "{broken");  // nothing rewritten until a save
}

TEST(Records, AStoreThatFailsOrStallsShowsEmptyRecords) {
  FlakyStore store;
  saveJyotishProfile(store.inner, *createJyotishProfile(form("2001-09-05", "11:45"), kNow).profile);
  JyotishRecords records(store, store.clock);
  store.failReads = true;
  EXPECT_FALSE(records.reload());
  EXPECT_TRUE(records.loadingError());
  // After a failed read the state is a default one, not missing, so callers can still dereference
  // it.
  EXPECT_EQ(*records.records(), JyotishRecordsState{});
  EXPECT_EQ(records.storageError(), "Something went wrong");
  store.failReads = false;
  store.readMs = 2000;  // three reads: 6 s in all
  EXPECT_FALSE(records.reload());
  EXPECT_TRUE(records.loadingError());
  // Three reads now take 3 s, which is within the limit that 6 s exceeded. The clock is not set
  // back in between, so the time must be counted from the start of each reload.
  store.readMs = 1000;
  EXPECT_TRUE(records.reload());
  // The earlier failures replaced only the state in memory; the stored record is still there.
  EXPECT_TRUE(records.records()->personal);
}

}  // namespace
}  // namespace kirav::jyotish
