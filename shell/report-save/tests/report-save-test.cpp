/*
 * The tests go from the plain rules up to the whole save: tables of names and PDF bodies, then
 * tickets under a hand-moved clock, then the atomic write with one step made to fail, and last the
 * commands. The write tests use real files in a fresh folder and look at both the destination and
 * the folder listing, so a leftover temporary file shows up. The command tests replace the dialog
 * with one that answers on request and the runner with one that works inline, which makes the
 * replies arrive in a fixed order on the test's own thread.
 */
#include "kirav/shell/report-save.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace kirav::shell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Takes the length from the view, so NUL and bytes above 0x7F come through unchanged.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
// 48 bytes, ending in a newline after the marker, so the trimming of trailing white space is used
// here too.
Bytes minimalPdf() { return bytesOf("%PDF-1.7\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n"); }

// ---- The file name rule

struct NameCase {
  std::string name;
  bool valid;
};

// Empty on purpose: it ties the name table to the one test body below.
class FileName : public testing::TestWithParam<NameCase> {};

TEST_P(FileName, FollowsTheShellRule) {
  EXPECT_EQ(valid_filename(GetParam().name), GetParam().valid) << GetParam().name;
}

// The lengths count bytes, with four for the extension: 236 + 4 = 240 passes and 237 + 4 does not.
// In the row of 0xE0 bytes each one announces a three-byte sequence but is followed by no
// continuation byte. The NUL row passes its length, 7, because a plain literal would stop at "a".
// The 0x7F literal is split in two since "\x7Fb" would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(Names, FileName,
                         testing::Values(NameCase{"Asha-1990-05-17-kundali.pdf", true}, NameCase{"a.pdf", true},
                                         NameCase{"आशा कुण्डली.pdf", true}, NameCase{" a .pdf", true},
                                         NameCase{std::string(236, 'a') + ".pdf", true},     // 240 bytes
                                         NameCase{std::string(237, 'a') + ".pdf", false},    // 241 bytes
                                         NameCase{std::string(78, '\xE0') + ".pdf", false},  // not UTF-8
                                         NameCase{".pdf", false}, NameCase{"a.PDF", false}, NameCase{"a.Pdf", false},
                                         NameCase{"a.pdf.txt", false}, NameCase{"a", false}, NameCase{"", false},
                                         NameCase{"a.b.pdf", false}, NameCase{"   .pdf", false},
                                         NameCase{"\u3000\u00A0.pdf", false},  // Unicode white space only
                                         NameCase{"a/b.pdf", false}, NameCase{"a\\b.pdf", false},
                                         NameCase{"a:b.pdf", false}, NameCase{"a<b.pdf", false},
                                         NameCase{"a>b.pdf", false}, NameCase{"a\"b.pdf", false},
                                         NameCase{"a|b.pdf", false}, NameCase{"a?b.pdf", false},
                                         NameCase{"a*b.pdf", false}, NameCase{"a\tb.pdf", false},
                                         NameCase{"a\nb.pdf", false}, NameCase{std::string("a\0b.pdf", 7), false},
                                         NameCase{"a\x7F"
                                                  "b.pdf",
                                                  false},
                                         NameCase{"a\u0085b.pdf", false},  // C1 control
                                         NameCase{"../x.pdf", false}));

// ---- The PDF rule

struct PdfCase {
  // Printed on failure in place of the bytes, which can be long or unprintable.
  const char* label;
  std::string bytes;
  bool valid;
};

class PdfRule : public testing::TestWithParam<PdfCase> {};

TEST_P(PdfRule, ChecksHeaderAndTrailer) {
  Bytes b = bytesOf(GetParam().bytes);
  EXPECT_EQ(valid_pdf(b), GetParam().valid) << GetParam().label;
}

// "%PDF-1.7\n%%EOF" is 14 bytes with the marker at offset 9. With 1019 spaces the total is 1033
// and the last 1024 bytes begin exactly at the marker; with 1020 they begin one byte too late.
// "%PDF-%%EOF" shows that nothing is needed between header and marker.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PdfRule,
    testing::Values(PdfCase{"minimal", "%PDF-1.7\n%%EOF", true}, PdfCase{"header and trailer only", "%PDF-%%EOF", true},
                    PdfCase{"trailing white space", "%PDF-1.7\n%%EOF \t\r\n\f", true},
                    PdfCase{"white space up to the limit", "%PDF-1.7\n%%EOF" + std::string(1019, ' '), true},
                    PdfCase{"EOF beyond the last 1024 bytes", "%PDF-1.7\n%%EOF" + std::string(1020, ' '), false},
                    PdfCase{"vertical tab is not white space here", "%PDF-1.7\n%%EOF\v", false},
                    PdfCase{"0xA0 is not white space here", "%PDF-1.7\n%%EOF\xA0", false},
                    PdfCase{"garbage after EOF", "%PDF-1.7\n%%EOF\nx", false}, PdfCase{"no EOF", "%PDF-1.7\n", false},
                    PdfCase{"header only", "%PDF-", false}, PdfCase{"too short", "%PDF", false},
                    PdfCase{"empty", "", false}, PdfCase{"wrong header", "%PDX-1.7\n%%EOF", false},
                    PdfCase{"header not at the start", " %PDF-1.7\n%%EOF", false}));

// The buffer is filled with spaces and gets a valid start and end, so that size is the one thing
// under test.
TEST(PdfRule, SizeIsBoundedAtSixteenMebibytes) {
  Bytes b(kMaxReportPdfBytes, ' ');
  std::memcpy(b.data(), "%PDF-", 5);
  std::memcpy(b.data() + b.size() - 6, "%%EOF\n", 6);
  EXPECT_TRUE(valid_pdf(b));
  // Inserted right behind the header, so header and trailer stay valid and the extra byte alone
  // causes the refusal.
  b.insert(b.begin() + 5, ' ');
  EXPECT_FALSE(valid_pdf(b));
}

// ---- Tickets

TEST(Ticket, IsALowerCaseVersionFourUuid) {
  // Collects the tickets to show that 64 draws give 64 different texts.
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::string t = newTicket();
    ASSERT_EQ(t.size(), kTicketLength);
    for (std::size_t k = 0; k < t.size(); ++k) {
      // The hyphens of the 8-4-4-4-12 grouping.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        EXPECT_EQ(t[k], '-') << t;
      } else {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(t[k])) && !std::isupper(static_cast<unsigned char>(t[k])))
            << t;
      }
    }
    // Index 14 is the first digit of the third group, where the version sits. Index 19 opens the
    // fourth group; its top two bits are 10, which leaves 8, 9, a or b.
    EXPECT_EQ(t[14], '4') << t;
    EXPECT_NE(std::string_view("89ab").find(t[19]), std::string_view::npos) << t;
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 64u);
}

// Space (0x20) and tilde (0x7E) are the ends of the accepted range, and tab is the one exception
// below it. The two bytes of an encoded é are both above 0x7E and are refused.
TEST(Ticket, HeaderHoldsOnlyVisibleAsciiAndTab) {
  EXPECT_TRUE(valid_ticket_header("0b1d2c3e-4f50-4a6b-8c7d-8e9f0a1b2c3d"));
  EXPECT_TRUE(valid_ticket_header("a\tb ~"));
  EXPECT_FALSE(valid_ticket_header("a\nb"));
  EXPECT_FALSE(valid_ticket_header(std::string("a\0b", 3)));
  EXPECT_FALSE(valid_ticket_header("caf\xC3\xA9"));
  EXPECT_FALSE(valid_ticket_header("a\x7F"));
}

// A clock the test moves by hand.
struct FakeClock {
  // The starting value does not matter, since the state only compares differences between times.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  // The returned function points at this object, so the clock must outlive the state; the tests
  // declare it first for that reason.
  ReportSaveState::Clock fn() {
    return [this] { return now; };
  }
};

// Both tickets are issued at the same moment. At 899.999 s the age still counts as 899 and the
// first is honoured; one millisecond later it counts as 900 and the second is gone.
TEST(ReportSaveState, TicketExpiresAtNineHundredSeconds) {
  FakeClock clock;
  ReportSaveState state(clock.fn());
  auto first = std::get<std::string>(state.issueTicket("/tmp/a.pdf"));
  auto second = std::get<std::string>(state.issueTicket("/tmp/b.pdf"));
  clock.now += std::chrono::milliseconds(899'999);
  auto taken = state.takeTicket(first);
  ASSERT_TRUE(std::holds_alternative<fs::path>(taken));
  EXPECT_EQ(std::get<fs::path>(taken), "/tmp/a.pdf");
  clock.now += std::chrono::milliseconds(1);
  EXPECT_EQ(std::get<SaveError>(state.takeTicket(second)), SaveError::Cancelled);
  // Zero because takeTicket swept the map; pendingCount alone would not have removed the expired
  // entry.
  EXPECT_EQ(state.pendingCount(), 0u);
}

// Tickets are issued at 0, 10, up to 70 seconds, which leaves the clock at 80 with all eight
// places taken.
TEST(ReportSaveState, AtMostEightTicketsPending) {
  FakeClock clock;
  ReportSaveState state(clock.fn());
  std::vector<std::string> tickets;
  for (std::size_t i = 0; i < kMaxPendingTickets; ++i) {
    tickets.push_back(std::get<std::string>(state.issueTicket("/tmp/a.pdf")));
    clock.now += std::chrono::seconds(10);
  }
  EXPECT_EQ(std::get<SaveError>(state.issueTicket("/tmp/a.pdf")), SaveError::Busy);
  EXPECT_EQ(state.beginDialog(), SaveError::Busy);
  // A refused beginDialog must not leave the flag set, or each later choice would be busy.
  EXPECT_FALSE(state.dialogOpen());
  // Once the oldest has expired, there is room again.
  clock.now += kTicketLifetime - std::chrono::seconds(kMaxPendingTickets * 10);
  // The clock now stands at 900 s: the first ticket has expired and the second is 890 s old, so
  // exactly one place is free.
  EXPECT_EQ(state.beginDialog(), std::nullopt);
  state.endDialog();
  EXPECT_TRUE(std::holds_alternative<std::string>(state.issueTicket("/tmp/a.pdf")));
  // Discarding frees a place too; an unknown ticket is no error.
  state.discardTicket(tickets.back());
  state.discardTicket("not-a-ticket");
  // Seven tickets were left after the expiry, one more was issued and one discarded; the unknown
  // text changed nothing.
  EXPECT_EQ(state.pendingCount(), kMaxPendingTickets - 1);
}

// The last call shows that endDialog really frees the place and that the refused call in between
// did no harm.
TEST(ReportSaveState, OneDialogAtATime) {
  ReportSaveState state;
  EXPECT_EQ(state.beginDialog(), std::nullopt);
  EXPECT_EQ(state.beginDialog(), SaveError::Busy);
  state.endDialog();
  EXPECT_EQ(state.beginDialog(), std::nullopt);
}

// The second take gets the same answer as a ticket that never existed.
TEST(ReportSaveState, TicketIsSingleUse) {
  ReportSaveState state;
  auto t = std::get<std::string>(state.issueTicket("/tmp/a.pdf"));
  EXPECT_TRUE(std::holds_alternative<fs::path>(state.takeTicket(t)));
  EXPECT_EQ(std::get<SaveError>(state.takeTicket(t)), SaveError::Cancelled);
}

TEST(ReportSaveState, RepeatedTicketTextIsNeverIssued) {
  // A source that repeats itself. The text is 36 characters long so that it passes the length test
  // and reaches the duplicate test.
  ReportSaveState state(&std::chrono::steady_clock::now, [] { return std::string(36, 'a'); });
  EXPECT_TRUE(std::holds_alternative<std::string>(state.issueTicket("/tmp/a.pdf")));
  EXPECT_EQ(std::get<SaveError>(state.issueTicket("/tmp/b.pdf")), SaveError::Failed);
  // The refused second issue must not have replaced the destination stored for the first.
  EXPECT_EQ(std::get<fs::path>(state.takeTicket(std::string(36, 'a'))), "/tmp/a.pdf");
}

// ---- The atomic write

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X in place, so the template has to be a string the test can
    // modify.
    std::string templ = (fs::temp_directory_path() / "kirav-save-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
    path_ = templ;
  }
  // Uses the overload with an error code, because an exception leaving a destructor would end the
  // test process.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Sorted because a directory iterator gives no particular order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// A missing file reads as an empty string, so a comparison with expected contents fails rather
// than throws.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is flushed and closed at the end of the statement, so the contents are
// there for the next line.
void writeFile(const fs::path& p, std::string_view s) { std::ofstream(p, std::ios::binary) << s; }

// One value for each step that can be made to fail; None still goes through the faulty class and
// its small writes.
enum class Fault { None, OpenFolder, Create, ShortWriteThenError, WriteReturnsZero, Sync, Rename, FolderSync };

// The system's operations with one step made to fail.
class FaultyOps : public FileOps {
 public:
  explicit FaultyOps(Fault fault) : fault_(fault) {}
  int openDirectory(const fs::path& dir) override {
    if (fault_ == Fault::OpenFolder) return failWith(EACCES);
    // Remembered so that sync can tell the folder's descriptor from the file's.
    dirFd_ = FileOps::openDirectory(dir);
    return dirFd_;
  }
  int createExclusive(int dirFd, const std::string& name) override {
    // ENOSPC is not a name collision, so the write gives up at the first attempt.
    if (fault_ == Fault::Create) return failWith(ENOSPC);
    return FileOps::createExclusive(dirFd, name);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // Counts calls so that the first write can succeed and the second fail. For the 48-byte PDF,
    // 24 bytes are in the temporary file when the error comes.
    ++writes_;
    if (fault_ == Fault::ShortWriteThenError) {
      if (writes_ > 1) return failWith(ENOSPC);
      return FileOps::write(fd, data, size / 2);
    }
    if (fault_ == Fault::WriteReturnsZero) return 0;
    // Otherwise write in small pieces, so the loop over partial writes is exercised.
    return FileOps::write(fd, data, std::min<std::size_t>(size, 7));
  }
  // The write path syncs the file first and the folder after the rename, both through this
  // function, so the descriptor decides which fault applies.
  int sync(int fd) override {
    if (fault_ == Fault::Sync && fd != dirFd_) return failWith(EIO);
    if (fault_ == Fault::FolderSync && fd == dirFd_) return failWith(EIO);
    return FileOps::sync(fd);
  }
  int renameAt(int dirFd, const std::string& from, const std::string& to) override {
    if (fault_ == Fault::Rename) return failWith(EXDEV);
    return FileOps::renameAt(dirFd, from, to);
  }

 private:
  // Sets errno as a failing system call does, because atomic_pdf reads it to choose between
  // retrying, tolerating and failing.
  static int failWith(int e) {
    errno = e;
    return -1;
  }
  Fault fault_;
  // Differs from a real descriptor and from the -1 of a failed open, so nothing matches before a
  // folder is opened.
  int dirFd_ = -2;
  int writes_ = 0;
};

struct WriteCase {
  const char* label;
  Fault fault;
  // An empty value means that the write is expected to succeed.
  std::optional<SaveError> result;
  bool replaced;  // the destination holds the new bytes
};

class AtomicWrite : public testing::TestWithParam<WriteCase> {};

// The destination exists beforehand, so a fault that damaged it would show. The listing must hold
// that one name, which proves that the temporary file was renamed or removed.
TEST_P(AtomicWrite, DestinationIsTheOldFileOrTheWholeNewOne) {
  const WriteCase& c = GetParam();
  TempFolder folder;
  fs::path dest = folder.path() / "report.pdf";
  writeFile(dest, "old contents");
  Bytes pdf = minimalPdf();
  FaultyOps ops(c.fault);
  EXPECT_EQ(atomic_pdf(dest, pdf, ops), c.result) << c.label;
  EXPECT_EQ(readFile(dest), c.replaced ? std::string(pdf.begin(), pdf.end()) : "old contents") << c.label;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"report.pdf"}) << c.label << ": a temporary file was left";
}

// The faults follow the order of the steps. Up to the rename a failure leaves the old contents; at
// the folder sync the new file is already visible although the result is Failed.
INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicWrite,
    testing::Values(WriteCase{"no fault, small pieces", Fault::None, std::nullopt, true},
                    WriteCase{"folder cannot be opened", Fault::OpenFolder, SaveError::Failed, false},
                    WriteCase{"temporary file cannot be created", Fault::Create, SaveError::Failed, false},
                    WriteCase{"short write, then an error", Fault::ShortWriteThenError, SaveError::Failed, false},
                    WriteCase{"write makes no progress", Fault::WriteReturnsZero, SaveError::Failed, false},
                    WriteCase{"sync fails", Fault::Sync, SaveError::Failed, false},
                    WriteCase{"rename fails", Fault::Rename, SaveError::Failed, false},
                    // The rename happened, so the new file is whole; the save is still not durable.
                    WriteCase{"folder sync fails", Fault::FolderSync, SaveError::Failed, true}));

// Uses the system's operations, with no file at the destination yet. The upper-case extension and
// the non-ASCII name are both accepted at this level.
TEST(AtomicWrite, CreatesANewFileAndLeavesNothingElse) {
  TempFolder folder;
  fs::path dest = folder.path() / "कुण्डली.PDF";
  Bytes pdf = minimalPdf();
  EXPECT_EQ(atomic_pdf(dest, pdf), std::nullopt);
  EXPECT_EQ(readFile(dest), std::string(pdf.begin(), pdf.end()));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"कुण्डली.PDF"});
}

// The first three are refused by the checks on extension and body. The last two have valid input
// but no usable folder: one path names none, the other names one that does not exist.
TEST(AtomicWrite, RefusesBadInputBeforeTouchingTheDisk) {
  TempFolder folder;
  EXPECT_EQ(atomic_pdf(folder.path() / "report", minimalPdf()), SaveError::InvalidPdf);
  EXPECT_EQ(atomic_pdf(folder.path() / "report.txt", minimalPdf()), SaveError::InvalidPdf);
  EXPECT_EQ(atomic_pdf(folder.path() / "report.pdf", bytesOf("%PDF-1.7")), SaveError::InvalidPdf);
  EXPECT_EQ(atomic_pdf("report.pdf", minimalPdf()), SaveError::Failed);  // no parent folder
  EXPECT_EQ(atomic_pdf(folder.path() / "missing" / "report.pdf", minimalPdf()), SaveError::Failed);
  EXPECT_TRUE(folder.names().empty());
}

// ---- The commands

// A dialog that answers when the test says so.
class FakeDialog : public SaveDialog {
 public:
  // Keeps the callback without calling it, which leaves the command in the state of an open dialog
  // until answer() is called.
  void show(const std::string& suggestedName, std::function<void(DialogChoice)> done) override {
    ++shown;
    lastName = suggestedName;
    pending = std::move(done);
  }
  // The callback is moved out and the member cleared before the call, so a reply that opens
  // another dialog can store its own callback without losing it. There must be a pending callback.
  void answer(DialogChoice choice) {
    auto done = std::move(pending);
    pending = nullptr;
    done(std::move(choice));
  }
  int shown = 0;
  std::string lastName;
  std::function<void(DialogChoice)> pending;
};

// Does both steps before run() returns, so a commit has its reply as soon as the call is back.
class InlineRunner : public BlockingRunner {
 public:
  void run(std::function<void()> work, std::function<void()> then) override {
    work();
    then();
  }
};

class ReportSaveCommandsTest : public testing::Test {
 protected:
  // The reply of a dialog still showing arrives later, into `replies`.
  std::optional<SaveReply> choose(const std::string& name) {
    // The count shows whether this call was answered at once; an empty result means that the
    // dialog is still open.
    std::size_t before = replies.size();
    commands.chooseDestination(name, [this](SaveReply r) { replies.push_back(r); });
    if (replies.size() == before) return std::nullopt;
    return replies.back();
  }
  // For tests that need the final reply. When the command refuses at once there is no open dialog,
  // so the answer is skipped. The callback refers to a local variable and must therefore run
  // before this returns.
  SaveReply chooseAnswered(const std::string& name, DialogChoice choice) {
    std::optional<SaveReply> out;
    commands.chooseDestination(name, [&](SaveReply r) { out = r; });
    if (!out) dialog.answer(std::move(choice));
    return out.value();
  }
  // Relies on the inline runner: with a deferred one the result would still be empty at value().
  SaveReply commit(std::optional<std::string_view> ticket, Bytes bytes) {
    std::optional<SaveReply> out;
    commands.commit(ticket, std::move(bytes), [&](SaveReply r) { out = r; });
    return out.value();
  }
  DialogChoice chosen(const fs::path& p) { return {DialogChoice::Kind::Chosen, p}; }

  std::vector<SaveReply> replies;
  TempFolder folder;
  ReportSaveState state;
  FakeDialog dialog;
  InlineRunner runner;
  // Declared last because it keeps references to the state, dialog and runner above; it is then
  // built after them and destroyed before them.
  ReportSaveCommands commands{state, dialog, runner};
};

// The full path of a save: the proposed name reaches the dialog, the ticket comes back, and the
// bytes land at the chosen path.
TEST_F(ReportSaveCommandsTest, ChooseThenCommitWritesTheFile) {
  SaveReply r = chooseAnswered("Asha-kundali.pdf", chosen(folder.path() / "Asha-kundali.pdf"));
  EXPECT_EQ(dialog.lastName, "Asha-kundali.pdf");
  ASSERT_FALSE(r.error.has_value());
  ASSERT_TRUE(r.ticket.has_value());
  EXPECT_FALSE(state.dialogOpen());
  EXPECT_FALSE(commit(*r.ticket, minimalPdf()).error.has_value());
  EXPECT_EQ(readFile(folder.path() / "Asha-kundali.pdf").substr(0, 5), "%PDF-");
  // Used up: the second commit is cancelled.
  EXPECT_EQ(commit(*r.ticket, minimalPdf()).error, SaveError::Cancelled);
  // Discarding a ticket that has been used is still a success.
  EXPECT_FALSE(commands.discard(*r.ticket).error.has_value());
}

TEST_F(ReportSaveCommandsTest, SecondChooseWhileADialogShowsIsBusyWithoutASecondDialog) {
  EXPECT_FALSE(choose("a.pdf").has_value());
  // Refused at once, so this reply is recorded before that of the first call, which is still
  // waiting.
  EXPECT_EQ(choose("b.pdf")->error, SaveError::Busy);
  EXPECT_EQ(dialog.shown, 1);
  dialog.answer({DialogChoice::Kind::Cancelled, {}});
  EXPECT_FALSE(state.dialogOpen());
  // One refusal and one late reply. The late one has neither error nor ticket, which is how a
  // cancelled dialog is told from a failure.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_FALSE(replies.back().error.has_value());
  EXPECT_FALSE(replies.back().ticket.has_value());
}

struct DialogCase {
  const char* label;
  DialogChoice choice;
  std::optional<SaveError> error;
  bool ticket;
};

// Combines the command fixture with the parameter interface alone, since TestWithParam would bring
// in testing::Test a second time.
class DialogOutcome : public ReportSaveCommandsTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(DialogOutcome, ClosesTheDialogWhateverTheOutcome) {
  const DialogCase& c = GetParam();
  SaveReply r = chooseAnswered("a.pdf", c.choice);
  EXPECT_EQ(r.error, c.error) << c.label;
  EXPECT_EQ(r.ticket.has_value(), c.ticket) << c.label;
  EXPECT_FALSE(state.dialogOpen()) << c.label;
  // A ticket is pending only for the successful case, so a failed or cancelled dialog takes up no
  // place.
  EXPECT_EQ(state.pendingCount(), c.ticket ? 1u : 0u) << c.label;
}

// Nothing is written here: the path under /tmp is only stored with its ticket. An empty path and a
// relative one are both failures even though the dialog reported a choice.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DialogOutcome,
    testing::Values(DialogCase{"chosen", {DialogChoice::Kind::Chosen, "/tmp/a.pdf"}, std::nullopt, true},
                    DialogCase{"cancelled", {DialogChoice::Kind::Cancelled, {}}, std::nullopt, false},
                    DialogCase{"dialog failed", {DialogChoice::Kind::Failed, {}}, SaveError::Failed, false},
                    DialogCase{"not a local file", {DialogChoice::Kind::Chosen, {}}, SaveError::Failed, false},
                    DialogCase{"relative path", {DialogChoice::Kind::Chosen, "a.pdf"}, SaveError::Failed, false}));

// The check comes before the state is asked, so neither the dialog nor its flag is touched.
TEST_F(ReportSaveCommandsTest, BadFileNameIsRefusedWithoutADialog) {
  EXPECT_EQ(choose("a.PDF")->error, SaveError::InvalidPdf);
  EXPECT_EQ(choose("a.b.pdf")->error, SaveError::InvalidPdf);
  EXPECT_EQ(dialog.shown, 0);
}

// A missing header, an unknown ticket and a header with a forbidden character all get the same
// answer.
TEST_F(ReportSaveCommandsTest, CommitRefusals) {
  EXPECT_EQ(commit(std::nullopt, minimalPdf()).error, SaveError::Cancelled);
  EXPECT_EQ(commit("not pending", minimalPdf()).error, SaveError::Cancelled);
  EXPECT_EQ(commit("bad\nheader", minimalPdf()).error, SaveError::Cancelled);

  // A bad body uses the ticket up all the same.
  SaveReply r = chooseAnswered("a.pdf", chosen(folder.path() / "a.pdf"));
  // The header is right but there is no end marker, so the body is refused after the ticket was
  // taken.
  EXPECT_EQ(commit(*r.ticket, bytesOf("%PDF-1.7\n" + std::string(1025, ' '))).error, SaveError::InvalidPdf);
  EXPECT_EQ(commit(*r.ticket, minimalPdf()).error, SaveError::Cancelled);

  // The user picked a name without the extension: the write is refused.
  r = chooseAnswered("a.pdf", chosen(folder.path() / "a"));
  // The body is valid this time; the refusal comes from the extension test inside atomic_pdf,
  // before a temporary file is created.
  EXPECT_EQ(commit(*r.ticket, minimalPdf()).error, SaveError::InvalidPdf);
  EXPECT_TRUE(folder.names().empty());
}

// Pins the exact texts, so that renaming an enumerator cannot change what is reported.
TEST(SaveErrorText, IsThePlainText) {
  EXPECT_EQ(saveErrorText(SaveError::InvalidPdf), "invalid_pdf");
  EXPECT_EQ(saveErrorText(SaveError::Busy), "busy");
  EXPECT_EQ(saveErrorText(SaveError::Cancelled), "cancelled");
  EXPECT_EQ(saveErrorText(SaveError::Failed), "failed");
}

}  // namespace
}  // namespace kirav::shell
