// The canonical base64 decoder judged against Python's strict decoder plus re-encoding (the
// accepted texts are exactly those that decode with validate=True and encode back to themselves),
// on generated and mutated texts; and the decode-into form against the allocating one.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kirav/runtime/bytes.hpp"

namespace kr = kirav::runtime;

namespace {

// Gives 24 chosen edge cases and 3,000 generated texts. The fixed seed lets a failing text come up
// again on the next run.
std::vector<std::string> sampleTexts() {
  std::mt19937 rng(20270104);
  std::vector<std::string> texts = {"",         "=",    "==",       "====",    "A===",    "AA==", "AB==",   "AAA=",
                                    "AAB=",     "Zg==", "Zh==",     "Zm8=",    "Zm9=",    "Zm9v", "Zm9v\n", " Zm9v",
                                    "Zm9v====", "Zm=v", "Zm9v-_==", "Zm9vYg=", "Zm9vYmE", "+/+/", "////",   "AAAA"};
  // Holds characters outside the alphabet too (the URL-safe pair, blanks, a line break, a full
  // stop), so a mutation can make a text invalid as well as merely different. The "- 1" where it
  // is indexed leaves out the closing NUL.
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=-_ \n.";
  for (int n = 0; n < 3000; ++n) {
    kr::Bytes bytes(rng() % 40);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    std::string text = kr::base64Encode(bytes);
    switch (rng() % 4) {
      case 0:
        break;  // canonical
      case 1:
        // An empty text is skipped, since a remainder by zero is undefined. The drawn character
        // may equal the old one, so a text from this branch can still be canonical; the verdict is
        // therefore left to Python and not assumed from the branch.
        if (!text.empty()) text[rng() % text.size()] = kChars[rng() % (sizeof kChars - 1)];
        break;
      case 2:
        // The "+ 1" allows an insertion after the last character, and makes an empty text valid
        // here.
        text.insert(text.begin() + static_cast<long>(rng() % (text.size() + 1)), kChars[rng() % (sizeof kChars - 1)]);
        break;
      default:
        if (!text.empty()) text.erase(text.begin() + static_cast<long>(rng() % text.size()));
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

TEST(Base64Python, AcceptsExactlyWhatStrictDecodingAndReencodingAccept) {
  if (std::system("python3 -c 'import base64' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const auto texts = sampleTexts();
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-b64-" + kr::randomUuid());
  std::filesystem::create_directories(dir);
  {
    // Hex keeps a text that holds a line break or blanks on one line. An empty text becomes an
    // empty line, which the script reads back as no bytes, so line numbers and text indexes stay
    // in step. The block closes the file before Python opens it.
    std::ofstream out(dir / "in.txt");
    for (const auto& t : texts) out << kr::hexOf(kr::bytesOf(t)) << '\n';
  }
  // Decoding alone is too lenient: "Zh==" decodes to "f" because the loose low bits are dropped,
  // yet "f" encodes to "Zg==", so the comparison turns it down.
  const std::string script =
      "import base64,binascii,sys\n"
      "for line in open(sys.argv[1]):\n"
      "  t=bytes.fromhex(line.strip())\n"
      "  try:\n"
      "    b=base64.b64decode(t,validate=True); ok=base64.b64encode(b)==t\n"
      "  except (binascii.Error,ValueError): ok=False\n"
      "  print(1 if ok else 0)\n";
  {
    std::ofstream py(dir / "judge.py");
    py << script;
  }
  const std::string command = "python3 " + (dir / "judge.py").string() + " " + (dir / "in.txt").string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string verdicts;
  // A line of output is "1" or "0" and a line break; only its first character is kept, giving one
  // verdict per text.
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) verdicts += buffer[0];
  ASSERT_EQ(pclose(pipe), 0);
  std::filesystem::remove_all(dir);
  // Must hold before the loop, which indexes the verdicts by text number.
  ASSERT_EQ(verdicts.size(), texts.size());
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const bool python = verdicts[i] == '1';
    accepted += python;
    EXPECT_EQ(kr::base64Decode(texts[i]).has_value(), python) << "\"" << texts[i] << "\"";
  }
  // About a quarter of the generated texts stay unmutated, so a fifth is a bound with some slack.
  // Without it, a decoder and a judge that both refused everything would pass.
  EXPECT_GT(accepted, texts.size() / 5);  // the sample holds both kinds
}

TEST(Base64Python, DecodeIntoWritesNothingUnlessAccepted) {
  struct Case {
    const char* text;
    std::size_t room;
    // The count of bytes decoded, or nullopt where the call must refuse.
    std::optional<std::size_t> written;
  };
  // The room is exact in the first three rows. "Zm9vYg==" decodes to 4 bytes, so a room of 3 must
  // be refused as a whole and not filled partway.
  const Case cases[] = {
      {"Zm9vYmFy", 6, 6},
      {"Zm9vYmE=", 5, 5},
      {"Zm9vYg==", 4, 4},
      {"Zm9vYg==", 3, std::nullopt},
      {"Zm9vYh==", 4, std::nullopt},  // non-zero bits before the padding
      {"Zm9vY===", 8, std::nullopt},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    // The 0xAA filling makes a stray write visible: after a refusal the buffer must still hold it
    // throughout.
    std::vector<std::uint8_t> out(c.room, 0xAA);
    EXPECT_EQ(kr::base64DecodeInto(c.text, out), c.written) << c.text;
    if (!c.written) {
      for (auto b : out) EXPECT_EQ(b, 0xAA) << c.text;
    }
  }
}
