// The engine reads a report and writes PDF bytes to a pipe; it has no business with the network,
// other programs or files it could write, so the kernel is told to refuse them before the first
// request is read.

#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kirav/reports/report-engine.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIRAV_ENGINE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIRAV_ENGINE_SANITIZED 1
#endif
#endif

namespace kirav::reports {
namespace {

constexpr rlim_t kDescriptorLimit = 16;
constexpr rlim_t kProcessorSeconds = 600;               // the host gives up after 600 s anyway
constexpr rlim_t kAddressSpaceBytes = rlim_t{6} << 30;  // a 32 Mi-character request parsed, plus the PDF

bool limit(int resource, rlim_t value) {
  const rlimit r{value, value};
  return setrlimit(resource, &r) == 0;
}

std::optional<std::string> installFilter() {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
  if (!ctx) return "seccomp_init";
  // Every thread of the process, should a library have started one already.
  int rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
  const auto refuse = SCMP_ACT_ERRNO(EPERM);
  for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
                   SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(creat)})
    if (rc == 0) rc = seccomp_rule_add(ctx, refuse, call, 0);
  // Opens for writing, creating, truncating or appending; read-only opens stay allowed. Rules
  // are alternatives, so each flag gets its own.
  for (scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
    if (rc == 0) rc = seccomp_rule_add(ctx, refuse, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
#ifdef __NR_open
    if (rc == 0) rc = seccomp_rule_add(ctx, refuse, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
#endif
  }
  // openat2 keeps its flags behind a pointer the filter cannot read: refused as unknown, and the
  // C library falls back to openat.
  if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0);
  if (rc == 0) rc = seccomp_load(ctx);
  seccomp_release(ctx);
  if (rc != 0) return std::string("seccomp: ") + std::strerror(-rc);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> lockDownReportEngine() {
  // Die with the parent; if it is already gone (we were re-parented), stop now.
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return "PR_SET_PDEATHSIG";
  if (getppid() != parent || parent == 1) return "parent gone";
  // Only the three pipes.
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  }
  if (clearenv() != 0) return "clearenv";
  // With no file growth allowed, a write to a regular file (a standard error redirected to one)
  // must fail with EFBIG rather than kill the engine mid-report.
  if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return "SIGXFSZ";
  if (!limit(RLIMIT_FSIZE, 0)) return "RLIMIT_FSIZE";
  if (!limit(RLIMIT_NOFILE, kDescriptorLimit)) return "RLIMIT_NOFILE";
  if (!limit(RLIMIT_CPU, kProcessorSeconds)) return "RLIMIT_CPU";
#ifndef KIRAV_ENGINE_SANITIZED
  // The sanitizers reserve terabytes of shadow memory; a bound would stop them starting threads.
  if (!limit(RLIMIT_AS, kAddressSpaceBytes)) return "RLIMIT_AS";
#endif
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "PR_SET_NO_NEW_PRIVS";
  return installFilter();
}

}  // namespace kirav::reports
