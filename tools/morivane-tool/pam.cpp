// Writing a picture as a PAM file (RGB_ALPHA) through a temporary file and a rename.
#include "pam.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/graphics/picture.h"

bool WritePam(const Picture& picture, const std::string& path, std::string& failure) {
  const int w = picture.Width(), h = picture.Height();
  const std::string temp = path + ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<char> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
      const uint32_t* px = picture.image->rowTable[y];
      for (int x = 0; x < w; ++x) {
        row[size_t(x) * 4 + 0] = char(px[x] >> 16);
        row[size_t(x) * 4 + 1] = char(px[x] >> 8);
        row[size_t(x) * 4 + 2] = char(px[x]);
        row[size_t(x) * 4 + 3] = char(px[x] >> 24);  // the stored fourth byte
      }
      out.write(row.data(), std::streamsize(row.size()));
    }
    if (!out.flush()) {
      failure = "cannot write " + temp;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    failure = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}
