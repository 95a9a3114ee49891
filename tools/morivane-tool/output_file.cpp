// Writing an output file of the tool through a temporary file of its own and a checked rename.
#include "output_file.h"

#include <cstring>
#include <memory>
#include <streambuf>
#include <vector>

#include "platform/posix/host_output.h"

namespace {

// A stream's bytes passed on to the output in pieces; seeks (a header's sizes filled in at the end) go to the output.
class OutputBuffer final : public std::streambuf {
 public:
  explicit OutputBuffer(plat::HostOutput& out) : out_(out), piece_(size_t{1} << 16) { Reset(); }
  bool Flush() {
    const auto n = static_cast<size_t>(pptr() - pbase());
    const bool ok = out_.WriteAt(at_, {reinterpret_cast<const uint8_t*>(piece_.data()), n});
    at_ += n;
    Reset();
    return ok;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if ((which & std::ios_base::out) == 0 || !Flush()) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? off_type(at_)
                                                      : off_type(out_.Size());
    if (base + off < 0) return pos_type(off_type(-1));
    at_ = uint64_t(base + off);
    return pos_type(off_type(at_));
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

 private:
  void Reset() { setp(piece_.data(), piece_.data() + piece_.size()); }

  plat::HostOutput& out_;
  std::vector<char> piece_;
  uint64_t at_ = 0;  // where the put area's first byte goes
};

}  // namespace

bool WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& failure) {
  std::unique_ptr<plat::HostOutput> out = plat::HostOutput::Create(path, failure);
  if (!out) return false;
  OutputBuffer buffer(*out);
  std::ostream stream(&buffer);
  write(stream);
  // A stream the writer marked failed (content it could not put in the format) fails as a write does.
  if (!buffer.Flush() || !stream) {
    failure = "cannot write " + path + (out->Error() != 0 ? std::string(": ") + std::strerror(out->Error()) : "");
    return false;
  }
  return out->Commit(failure);
}
