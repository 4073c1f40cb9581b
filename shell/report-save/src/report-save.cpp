/*
 * Links a chosen path to the PDF bytes that arrive later. chooseDestination marks the dialog open,
 * shows it and turns the chosen path into a ticket in ReportSaveState; commit trades the ticket
 * back for the path, checks the bytes and hands atomic_pdf to the runner. The pending map and the
 * dialog flag share one mutex, and each ReportSaveState method takes it for its own step only, so
 * other calls can come between two steps.
 */
#include "kirav/shell/report-save.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kirav::shell {
namespace {

constexpr std::size_t kPdfTailBytes = 1024;

// Reads one code point of well-formed UTF-8 at `i`; false on a malformed sequence.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte such
  // as 0x80 gives 0 and is refused. The bound test keeps the loop below inside the text.
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return false;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Indexed by length: the least code point that needs that many bytes. This refuses overlong
  // forms: 0xC0 0xAF decodes to 0x2F, which is below 0x80.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

// Unicode White_Space.
bool isWhiteSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Unicode general category Cc.
bool isControl(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool isPdfWhiteSpace(std::uint8_t b) { return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }

void randomBytes(std::uint8_t* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) {
    // Without a working CSPRNG a ticket would be guessable; nothing sensible can go on.
    std::abort();
  }
}

bool hasPdfExtension(const std::filesystem::path& p) {
  // Case is ignored here, unlike in valid_filename, so "Report.PDF" passes. A file named just
  // ".pdf" has an empty extension() and is refused.
  std::string ext = p.extension().string();
  if (ext.size() != 4 || ext[0] != '.') return false;
  for (std::size_t i = 1; i < 4; ++i) ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(ext[i])));
  return ext == ".pdf";
}

}  // namespace

std::string_view saveErrorText(SaveError error) {
  switch (error) {
    case SaveError::InvalidPdf:
      return "invalid_pdf";
    case SaveError::Busy:
      return "busy";
    case SaveError::Cancelled:
      return "cancelled";
    case SaveError::Failed:
      break;
  }
  return "failed";
}

bool valid_filename(std::string_view name) {
  if (name.size() < 4 || name.size() > 240) return false;
  if (!name.ends_with(".pdf")) return false;
  std::string_view stem = name.substr(0, name.size() - 4);
  if (stem.find('.') != std::string_view::npos) return false;
  // Stays true for an empty stem, so ".pdf" passes the length test but is refused at the end.
  bool blank = true;
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t at = i;
    char32_t cp = 0;
    if (!nextCodePoint(name, i, cp)) return false;
    if (isControl(cp)) return false;
    // The cast keeps only the low byte; without the range test U+013A would be taken for ":"
    // (0x3A).
    if (cp < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(cp)) != std::string_view::npos) {
      return false;
    }
    // `at` is where this code point began, since i has already moved past it; the characters of
    // ".pdf" must not count as a stem.
    if (at < stem.size() && !isWhiteSpace(cp)) blank = false;
  }
  return !blank;
}

bool valid_pdf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 5 || bytes.size() > kMaxReportPdfBytes) return false;
  if (std::memcmp(bytes.data(), "%PDF-", 5) != 0) return false;
  std::span<const std::uint8_t> tail = bytes.last(std::min(bytes.size(), kPdfTailBytes));
  std::size_t end = tail.size();
  while (end > 0 && isPdfWhiteSpace(tail[end - 1])) --end;
  // The marker must lie wholly inside the tail, so at most 1019 bytes of white space may follow
  // it. The test of `end` keeps the pointer from going before the tail.
  return end >= 5 && std::memcmp(tail.data() + end - 5, "%%EOF", 5) == 0;
}

bool valid_ticket_header(std::string_view value) {
  // An empty value passes here and later fails as a ticket that is not pending.
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u > 0x7E)) return false;
  }
  return true;
}

std::string newTicket() {
  std::uint8_t b[16];
  randomBytes(b, sizeof b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kTicketLength);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4
    // hyphens make the kTicketLength that issueTicket demands.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

// ---- ReportSaveState

ReportSaveState::ReportSaveState(Clock clock, TicketSource tickets)
    : clock_(std::move(clock)), tickets_(std::move(tickets)) {}

// The caller must hold mutex_; locking it again here would be undefined, as std::mutex is not
// recursive.
void ReportSaveState::removeExpiredLocked() {
  auto now = clock_();
  std::erase_if(pending_, [&](const auto& entry) {
    // Age in whole seconds, as a ticket's life is counted.
    auto age = std::chrono::duration_cast<std::chrono::seconds>(now - entry.second.issued);
    // The cast drops fractions: at 899.9 s the age is 899 and the ticket stays, at 900 s it goes.
    return age >= kTicketLifetime;
  });
}

std::optional<SaveError> ReportSaveState::beginDialog() {
  std::lock_guard lock(mutex_);
  removeExpiredLocked();
  // Test and set happen under one lock, so two callers cannot both open a dialog.
  if (dialogOpen_ || pending_.size() >= kMaxPendingTickets) return SaveError::Busy;
  dialogOpen_ = true;
  return std::nullopt;
}

void ReportSaveState::endDialog() {
  std::lock_guard lock(mutex_);
  dialogOpen_ = false;
}

std::variant<SaveError, std::string> ReportSaveState::issueTicket(std::filesystem::path destination) {
  std::lock_guard lock(mutex_);
  removeExpiredLocked();
  // beginDialog's count may be out of date: with 7 pending, a second dialog can open after the
  // first one's endDialog but before its ticket is issued, and the later ticket would be the
  // ninth.
  if (pending_.size() >= kMaxPendingTickets) return SaveError::Busy;
  std::string ticket = tickets_();
  // A repeated ticket would hand one destination's bytes to another; never reuse one.
  if (ticket.size() != kTicketLength || pending_.contains(ticket)) return SaveError::Failed;
  pending_.emplace(ticket, Pending{std::move(destination), clock_()});
  return ticket;
}

std::variant<SaveError, std::filesystem::path> ReportSaveState::takeTicket(std::string_view ticket) {
  std::lock_guard lock(mutex_);
  removeExpiredLocked();
  auto it = pending_.find(ticket);
  if (it == pending_.end()) return SaveError::Cancelled;
  // Moved out before the erase destroys the entry. Both happen under the lock, so a second call
  // with the same ticket gets Cancelled.
  std::filesystem::path destination = std::move(it->second.destination);
  pending_.erase(it);
  return destination;
}

void ReportSaveState::discardTicket(std::string_view ticket) {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(ticket);
  if (it != pending_.end()) pending_.erase(it);
}

// Does not sweep, so expired tickets count until the next beginDialog, issueTicket or takeTicket.
std::size_t ReportSaveState::pendingCount() {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

bool ReportSaveState::dialogOpen() {
  std::lock_guard lock(mutex_);
  return dialogOpen_;
}

// ---- The atomic write

std::optional<SaveError> atomic_pdf(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                                    FileOps& ops) {
  // The dialog's name is only a proposal, so the extension of the path really chosen is checked
  // here.
  if (!valid_pdf(bytes) || !hasPdfExtension(destination)) return SaveError::InvalidPdf;
  if (!runtime::writeFileAtomically(destination, bytes, ops)) return SaveError::Failed;
  return std::nullopt;
}

// ---- The commands

ReportSaveCommands::ReportSaveCommands(ReportSaveState& state, SaveDialog& dialog, BlockingRunner& runner, FileOps& ops)
    : state_(state), dialog_(dialog), runner_(runner), ops_(ops) {}

void ReportSaveCommands::chooseDestination(const std::string& filename, std::function<void(SaveReply)> done) {
  if (!valid_filename(filename)) return done({SaveError::InvalidPdf, {}});
  try {
    // The flag is set last in beginDialog, so neither a busy answer nor a throw owes an endDialog.
    if (auto busy = state_.beginDialog()) return done({*busy, {}});
  } catch (...) {
    return done({SaveError::Failed, {}});
  }
  dialog_.show(filename, [this, done = std::move(done)](DialogChoice choice) {
    try {
      // Comes before every return, or a cancelled dialog would leave all later choices busy.
      state_.endDialog();
      if (choice.kind == DialogChoice::Kind::Failed) return done({SaveError::Failed, {}});
      if (choice.kind == DialogChoice::Kind::Cancelled) return done({});
      if (choice.path.empty() || !choice.path.is_absolute()) return done({SaveError::Failed, {}});
      auto issued = state_.issueTicket(std::move(choice.path));
      if (auto* error = std::get_if<SaveError>(&issued)) return done({*error, {}});
      done({std::nullopt, std::get<std::string>(std::move(issued))});
    } catch (...) {
      done({SaveError::Failed, {}});
    }
  });
}

void ReportSaveCommands::commit(std::optional<std::string_view> ticketHeader, std::vector<std::uint8_t> bytes,
                                std::function<void(SaveReply)> done) {
  if (!ticketHeader || !valid_ticket_header(*ticketHeader)) return done({SaveError::Cancelled, {}});
  std::filesystem::path destination;
  try {
    // Taken before the bytes are checked, so an invalid PDF also costs the ticket and the page
    // must choose again.
    auto taken = state_.takeTicket(*ticketHeader);
    if (auto* error = std::get_if<SaveError>(&taken)) return done({*error, {}});
    destination = std::get<std::filesystem::path>(std::move(taken));
  } catch (...) {
    return done({SaveError::Failed, {}});
  }
  if (!valid_pdf(bytes)) return done({SaveError::InvalidPdf, {}});
  // Shared by both callbacks: the work fills it in and `then` reads it afterwards.
  auto result = std::make_shared<std::optional<SaveError>>(SaveError::Failed);
  // std::function needs copyable callables; sharing the bytes keeps such a copy from duplicating
  // up to 16 MiB.
  auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  runner_.run(
      [this, result, shared, destination = std::move(destination)]() {
        // Nothing may escape into the runner; a throw becomes the Failed that `then` reports.
        try {
          *result = atomic_pdf(destination, *shared, ops_);
        } catch (...) {
          *result = SaveError::Failed;
        }
      },
      [result, done = std::move(done)]() {
        done({*result, {}});
      });
}

SaveReply ReportSaveCommands::discard(std::string_view ticket) {
  try {
    state_.discardTicket(ticket);
    // Also the answer for an unknown or already used ticket.
    return {};
  } catch (...) {
    return {SaveError::Failed, {}};
  }
}

}  // namespace kirav::shell
