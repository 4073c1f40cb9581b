// Bytes, base64, SHA-256 and UUIDs: the standards' test vectors, the canonical decoder's
// refusals, and random arrays through Node's Buffer and crypto.

#include "kirav/runtime/bytes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "node-oracle.hpp"

namespace kr = kirav::runtime;

namespace {

TEST(Bytes, Base64EncodesTheRfc4648Vectors) {
  // Lengths 0 to 6 cover every remainder modulo 3, and so output with no, one and two padding
  // signs.
  const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                    {"f", "Zg=="},
                                                                    {"fo", "Zm8="},
                                                                    {"foo", "Zm9v"},
                                                                    {"foob", "Zm9vYg=="},
                                                                    {"fooba", "Zm9vYmE="},
                                                                    {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(kr::base64Encode(plain), encoded);
    const auto decoded = kr::base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(kr::textOf(*decoded), plain);
  }
  // The 24 bits split into 62, 63, 62, 63, which hits both symbols that differ from the URL-safe
  // alphabet.
  EXPECT_EQ(kr::base64Encode(kr::Bytes{0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Bytes, Base64DecoderAcceptsOnlyTheCanonicalForm) {
  // Beside missing, surplus or misplaced padding, whitespace and the URL-safe symbols, the list
  // has texts that a lenient decoder would take. In "Zh==" the h is 33, binary 100001, and its low
  // four bits fall outside the byte; g is 32, 100000, and leaves them zero.
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zh==", "Zm9=", "Zm8 ", "Zm8\n",
                          "Zm-_", "Zm9v=", "Zg==="}) {
    EXPECT_FALSE(kr::base64Decode(bad).has_value()) << bad;
  }
  // "Zh==" and "Zm9=" carry non-zero bits past the last byte; their canonical twins decode.
  EXPECT_TRUE(kr::base64Decode("Zg==").has_value());
  EXPECT_TRUE(kr::base64Decode("Zm8=").has_value());
  EXPECT_TRUE(kr::base64Decode("").has_value());
}

TEST(Bytes, Base64RoundTripsEveryLength) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (std::size_t n = 0; n < 300; ++n) {
    kr::Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    const std::string text = kr::base64Encode(b);
    // Integer division rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(kr::base64Decode(text), b);
  }
}

TEST(Bytes, Sha256MatchesTheFips180Vectors) {
  EXPECT_EQ(kr::sha256Hex(std::string_view("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(kr::sha256Hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This message has 56 bytes. With the marker byte and the 8-byte length it needs 65, so the
  // padding spills into a second 64-byte block.
  EXPECT_EQ(kr::sha256Hex(std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(kr::sha256Hex(std::string(1'000'000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Bytes, JoinAndHex) {
  const std::vector<kr::Bytes> chunks = {{1, 2}, {}, {3}, {0xAB, 0xFF}};
  EXPECT_EQ(kr::joinBytes(chunks), (kr::Bytes{1, 2, 3, 0xAB, 0xFF}));
  EXPECT_EQ(kr::joinBytes({}), kr::Bytes{});
  EXPECT_EQ(kr::hexOf(kr::joinBytes(chunks)), "010203abff");
  EXPECT_EQ(kr::bytesOf("hi"), (kr::Bytes{'h', 'i'}));
}

TEST(Bytes, AgreesWithNodesBase64AndSha256) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  std::mt19937 rng(11);
  std::vector<kr::Bytes> arrays;
  for (int i = 0; i < 500; ++i) {
    // The first 100 arrays have 0 to 7 bytes, to stress padding and empty input; the rest have up
    // to 1999.
    kr::Bytes b(rng() % (i < 100 ? 8 : 2000));
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    arrays.push_back(std::move(b));
  }
  std::string input;
  // An empty array becomes a blank line, and the script must answer that too, or all later answers
  // would shift by one.
  for (const auto& b : arrays) input += kr::hexOf(b) + "\n";
  std::istringstream answers(kr::testing::runNodeScript(*node, "bytes-oracle.js", input));
  std::string line;
  for (const auto& b : arrays) {
    // A missing answer ends the test at once, since further comparisons would use a stale line.
    ASSERT_TRUE(std::getline(answers, line));
    EXPECT_EQ(line, kr::base64Encode(b) + "\t" + kr::sha256Hex(b));
  }
}

TEST(Bytes, RandomUuidsAreLowerCaseVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    const std::string id = kr::randomUuid();
    ASSERT_EQ(id.size(), 36u);
    ASSERT_TRUE(kr::isUuid(id, /*lowerCaseOnly=*/true)) << id;
    ASSERT_EQ(id[14], '4') << id;
    // Index 19 opens the fourth group and holds the variant: its top two bits are 10, which leaves
    // 8, 9, a or b.
    ASSERT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so a full count proves that no value came twice.
  EXPECT_EQ(seen.size(), 10000u);
}

TEST(Bytes, UuidShapeCheck) {
  EXPECT_TRUE(kr::isUuid("123e4567-e89b-12d3-a456-426614174000"));
  EXPECT_TRUE(kr::isUuid("123E4567-E89B-12D3-A456-426614174000"));
  EXPECT_FALSE(kr::isUuid("123E4567-E89B-12D3-A456-426614174000", true));
  EXPECT_FALSE(kr::isUuid("123e4567e89b12d3a456426614174000"));
  EXPECT_FALSE(kr::isUuid("123e4567-e89b-12d3-a456-42661417400g"));
  EXPECT_FALSE(kr::isUuid("123e4567-e89b-12d3-a456-4266141740000"));
  // A 0 stands where the last hyphen belongs. The length is still 36, so hyphen positions must be
  // checked as well as the size.
  EXPECT_FALSE(kr::isUuid("123e4567-e89b-12d3-a4560426614174000"));
}

}  // namespace
