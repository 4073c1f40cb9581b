#pragma once
// Saving a report PDF in two steps: the page asks for a destination and gets a one-time
// ticket; it then sends the bytes with the ticket and the shell writes them atomically. The
// large PDF crosses only after the user has chosen a place. Nothing here knows GTK: the dialog
// and the worker threads are injected.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/runtime/atomic-file.hpp"

namespace kirav::shell {

inline constexpr std::size_t kMaxPendingTickets = 8;
inline constexpr std::chrono::seconds kTicketLifetime{900};
inline constexpr std::size_t kMaxReportPdfBytes = 16777216;
inline constexpr std::size_t kTicketLength = 36;

// The four error texts of the report commands; none ever carries a path or a system message.
enum class SaveError { InvalidPdf, Busy, Cancelled, Failed };
std::string_view saveErrorText(SaveError error);  // "invalid_pdf", "busy", "cancelled", "failed"

// The shell's file name rule: 4 to 240 UTF-8 bytes, ends in ".pdf" (lower case), a stem that is
// not blank (Unicode white space) and holds no "."; no control character and none of <>:"/\|?*.
bool valid_filename(std::string_view name);
// The shell's PDF rule: 5 to 16 MiB, begins with "%PDF-", and the last 1024 bytes (or all, if
// fewer) hold "%%EOF" followed only by tab, LF, FF, CR or space.
bool valid_pdf(std::span<const std::uint8_t> bytes);
// A ticket header's value may hold only visible ASCII and tab.
bool valid_ticket_header(std::string_view value);
// A random version 4 UUID in lower-case hyphenated form, from the system's CSPRNG.
std::string newTicket();

// The bookkeeping of pending tickets and the open dialog, one per process. One mutex, held only
// for bookkeeping, never while a dialog shows or a file is written.
class ReportSaveState {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using TicketSource = std::function<std::string()>;
  // Both are injected so tests can age tickets and fix their texts.
  explicit ReportSaveState(Clock clock = &std::chrono::steady_clock::now, TicketSource tickets = &newTicket);

  // Before a dialog opens: "busy" when one is open or kMaxPendingTickets are pending, else the
  // dialog is marked open.
  std::optional<SaveError> beginDialog();
  // After the dialog closed, whatever the outcome.
  void endDialog();
  // A ticket for `destination`, or "busy" when kMaxPendingTickets are still pending.
  std::variant<SaveError, std::string> issueTicket(std::filesystem::path destination);
  // Uses up a ticket: its destination, or "cancelled" when it is not pending (or expired).
  std::variant<SaveError, std::filesystem::path> takeTicket(std::string_view ticket);
  // Forgets a ticket; one that is not pending is not an error.
  void discardTicket(std::string_view ticket);

  std::size_t pendingCount();
  bool dialogOpen();

 private:
  struct Pending {
    std::filesystem::path destination;
    std::chrono::steady_clock::time_point issued;
  };
  void removeExpiredLocked();

  Clock clock_;
  TicketSource tickets_;
  std::mutex mutex_;
  std::map<std::string, Pending, std::less<>> pending_;
  bool dialogOpen_ = false;
};

// The file operations of the atomic write live in the runtime; the shell names them here.
using FileOps = runtime::FileOps;
using runtime::systemFileOps;

// Checks the PDF and its name, then writes it with runtime::writeFileAtomically (the destination
// keeps its old content on any failure). nullopt on success.
std::optional<SaveError> atomic_pdf(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                                    FileOps& ops = systemFileOps());

// What the native save dialog answered.
struct DialogChoice {
  enum class Kind { Chosen, Cancelled, Failed } kind = Kind::Failed;
  // The local file-system path chosen; empty when the choice was not a local file.
  std::filesystem::path path;
};

// The native save dialog: one filter "PDF" for "*.pdf", the proposed name, overwrite
// confirmation on. Calls `done` exactly once, on the thread that runs the commands' replies.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual void show(const std::string& suggestedName, std::function<void(DialogChoice)> done) = 0;
};

// Runs blocking work off the dispatch thread and then `then` back on it.
class BlockingRunner {
 public:
  virtual ~BlockingRunner() = default;
  virtual void run(std::function<void()> work, std::function<void()> then) = 0;
};

// A command's answer: a ticket (choose), nothing (commit, discard, or a cancelled dialog), or an
// error.
struct SaveReply {
  std::optional<SaveError> error;
  std::optional<std::string> ticket;
};

// The three report commands over one state, a dialog and a runner.
class ReportSaveCommands {
 public:
  ReportSaveCommands(ReportSaveState& state, SaveDialog& dialog, BlockingRunner& runner,
                     FileOps& ops = systemFileOps());

  // choose_report_pdf_destination: a ticket, or no ticket when the user cancelled.
  void chooseDestination(const std::string& filename, std::function<void(SaveReply)> done);
  // commit_report_pdf: the ticket is used up at once, whatever follows.
  void commit(std::optional<std::string_view> ticketHeader, std::vector<std::uint8_t> bytes,
              std::function<void(SaveReply)> done);
  // discard_report_pdf_destination.
  SaveReply discard(std::string_view ticket);

 private:
  ReportSaveState& state_;
  SaveDialog& dialog_;
  BlockingRunner& runner_;
  FileOps& ops_;
};

}  // namespace kirav::shell
