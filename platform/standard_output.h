// Standard output written so that a reader who stopped reading never holds the process for ever.
#pragma once

#include <string_view>

namespace plat {

// Writes to standard output. A pipe or terminal is written through a description of this object's own that does not
// block (the one the process shares with the shell and the other processes of a pipeline stays as it is), and while it
// is full the writer waits in short polls that look for the session's end (SessionEndSignal): once that has come, what
// cannot be written at once is dropped. A file, a device or a socket is written as it stands (a socket without
// waiting). A failed write (a reader gone, a full disk, the file-size limit) is kept: Write then refuses at once.
class StandardOutput {
 public:
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Whether all of `bytes` were written.
  bool Write(std::string_view bytes);
  int Error() const { return err_; }         // the errno of the first failed write; 0 while none failed
  bool Dropped() const { return dropped_; }  // bytes were dropped at the session's end

 private:
  bool WaitForRoom();  // false once the session has ended

  int fd_ = 1;        // the description written: standard output's, or one of this object's own
  bool own_ = false;  // fd_ is this object's to close
  bool socket_ = false;
  bool waitFirst_ =
      false;  // a pipe or terminal that blocks: written only after poll says there is room, a piece at a time
  int err_ = 0;
  bool dropped_ = false;
};

}  // namespace plat
