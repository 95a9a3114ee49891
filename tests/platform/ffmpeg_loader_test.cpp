// The FFmpeg module refused by the dynamic loader: for want of memory the program ends the out-of-memory way; refused
// for any other cause (its file may not be mapped executable) it says why and plays on without movies.
#include "platform/ffmpeg_loader/ffmpeg_loader.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/module_entry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMapFailed[] = ": failed to map segment from shared object";

// dlerror's texts as glibc 2.36 gives them (those marked "made" are put together from its words and format, the
// others were met), with the errno a mapping of the named object meets.
TEST(MovieLoader, ARefusalIsMemoryByItsCauseNotByItsWords) {
  const std::string module = "/opt/game/libmv_ffmpeg.so";
  struct Case {
    const char* what;
    std::string text;
    int mapErrno;        // what the probe answers
    const char* probed;  // the object the probe must be asked about; null: no probe
    bool outOfMemory;
    std::string why;  // the line's reason when it is no memory
  };
  const Case cases[] = {
      {"noexec mount", module + kMapFailed, EPERM, "/opt/game/libmv_ffmpeg.so", false,
       module + kMapFailed + ": Operation not permitted"},
      {"a security policy", module + kMapFailed, EACCES, "/opt/game/libmv_ffmpeg.so", false,
       module + kMapFailed + ": Permission denied"},
      {"a file system that maps nothing (made)", module + kMapFailed, ENODEV, "/opt/game/libmv_ffmpeg.so", false,
       module + kMapFailed + ": No such device"},
      {"address space full at the module: it maps when probed", module + kMapFailed, 0, "/opt/game/libmv_ffmpeg.so",
       true, ""},
      {"address space full at a library", "libavcodec.so.59" + std::string(kMapFailed), 0, "libavcodec.so.59", true,
       ""},
      {"address space full, the probe too", "libSvtAv1Enc.so.1" + std::string(kMapFailed), ENOMEM, "libSvtAv1Enc.so.1",
       true, ""},
      {"locked memory at its limit (made)", "libaom.so.3" + std::string(kMapFailed), EAGAIN, "libaom.so.3", true, ""},
      {"zero-fill pages (made)", "libx264.so.164: cannot map zero-fill pages", 0, "libx264.so.164", true, ""},
      {"a folder named with the words",
       "/g: failed to map segment from shared object/libmv_ffmpeg.so: cannot open "
       "shared object file: No such file or directory",
       0, nullptr, false, ""},
      {"the loader's errno in the text (made)",
       "libavcodec.so.59: cannot create shared object descriptor: Cannot "
       "allocate memory",
       0, nullptr, true, ""},
      {"glibc's message that could not be allocated (made)", "out of memory", 0, nullptr, true, ""},
      {"missing", "/nonexistent.so: cannot open shared object file: No such file or directory", 0, nullptr, false, ""},
      {"static TLS full", "./libtls.so: cannot allocate memory in static TLS block", 0, nullptr, false, ""},
      {"not a library", "./bad.so: file too short", 0, nullptr, false, ""},
      {"cut short", "./short.so: cannot read file data", 0, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    const plat::LoaderRefusal refusal = plat::JudgeLoaderRefusal(c.text, [&](std::string_view object) {
      asked.emplace_back(object);
      return c.mapErrno;
    });
    EXPECT_EQ(refusal.outOfMemory, c.outOfMemory);
    if (!c.outOfMemory) {
      EXPECT_EQ(refusal.why, c.why.empty() ? c.text : c.why);
    }
    EXPECT_EQ(asked, c.probed != nullptr ? std::vector<std::string>{c.probed} : std::vector<std::string>{});
  }
}

// The module beside the test program, which the loader opens.
const std::string& Module() {
  static const std::string module = [] {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n <= 0 ? std::string() : (fs::path(std::string(exe, size_t(n))).parent_path() / kFfmpegModuleName).string();
  }();
  return module;
}

// The probe maps what the loader would find, and nothing it cannot.
TEST(MovieLoader, TheProbeMapsTheModuleAndTheLibrariesBesideThoseLoaded) {
  EXPECT_EQ(plat::ProbeCodeMapping(Module()), 0);
  EXPECT_EQ(plat::ProbeCodeMapping("libc.so.6"), 0);
  EXPECT_EQ(plat::ProbeCodeMapping("/nonexistent/libmv_ffmpeg.so"), ENOENT);
  EXPECT_EQ(plat::ProbeCodeMapping("libnot-a-library-anywhere.so.1"), 0);  // not found: taken to map
}

// In this process's own mount namespace, the module's file mounted over itself without the right to run code, as a
// noexec file system has it. These refusals make only raw system calls, so that they may run in a forked child.
bool MountModuleNoexec() {
  const char* module = Module().c_str();
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(module, module, nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, module, nullptr, MS_REMOUNT | MS_BIND | MS_NOEXEC, nullptr) == 0;
}

// From here on the kernel refuses every mapping of code with EACCES, as a security policy that forbids the file does.
bool RefuseCodeMappings() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),  // prot's low half
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether this machine lets a process make the refusal (a mount takes privileges that a CI runner may not have).
bool CanRefuse(bool (*refuse)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(refuse() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child of a death test: the refusal made, then the first movie's load as the program makes it. Playing on, it
// ends with 0 and no movie opens.
[[noreturn]] void LoadRefused(bool (*refuse)()) {
  if (!refuse()) _exit(30);
  try {
    plat::PrepareFfmpegMovies();
  } catch (const std::bad_alloc&) {
    _exit(20);  // taken for memory
  }
  if (plat::OpenFfmpegMovie("movie.mpg", {}) != nullptr) _exit(21);
  _exit(0);
}

// Real refusals for permission: the line says why and the program plays on.
TEST(MovieLoader, AModuleASecurityPolicyForbidsLeavesTheProgramWithoutMoviesAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(fs::exists(Module())) << Module();
  if (!CanRefuse(RefuseCodeMappings)) GTEST_SKIP() << "this kernel takes no system call filter";
  EXPECT_EXIT(LoadRefused(RefuseCodeMappings), ::testing::ExitedWithCode(0),
              "^movies unavailable: .*/libmv_ffmpeg\\.so: failed to map segment from shared object: Permission "
              "denied\n$");
}

TEST(MovieLoader, AModuleOnANoexecMountLeavesTheProgramWithoutMoviesAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(fs::exists(Module())) << Module();
  if (!CanRefuse(MountModuleNoexec)) GTEST_SKIP() << "no privilege to mount";
  EXPECT_EXIT(LoadRefused(MountModuleNoexec), ::testing::ExitedWithCode(0),
              "^movies unavailable: .*/libmv_ffmpeg\\.so: failed to map segment from shared object: Operation not "
              "permitted\n$");
}

}  // namespace
