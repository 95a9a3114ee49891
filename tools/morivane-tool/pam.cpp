// Writing a picture as a PAM file (RGB_ALPHA), whole or not at all.
#include "pam.h"

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/graphics/picture.h"
#include "output_file.h"

bool WritePam(const Picture& picture, const std::string& path, std::string& failure) {
  const int w = picture.Width(), h = picture.Height();
  // WriteWholeFile is given the writer callback and the path, and its result and failure are
  // returned as they are.
  return WriteWholeFile(
      path,
      [&](std::ostream& out) {
        out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        // One row buffer of 4 bytes per pixel is reused for every row, and each row is written
        // with one call.
        std::vector<char> row(size_t(w) * 4);
        for (int y = 0; y < h; ++y) {
          const uint32_t* px = picture.image->rowTable[y];
          for (int x = 0; x < w; ++x) {
            // Each stored pixel gives red from bits 16-23, green from 8-15 and blue from 0-7. For
            // example, 0x80FF4020 is written as FF 40 20 80.
            row[size_t(x) * 4 + 0] = char(px[x] >> 16);
            row[size_t(x) * 4 + 1] = char(px[x] >> 8);
            row[size_t(x) * 4 + 2] = char(px[x]);
            row[size_t(x) * 4 + 3] = char(px[x] >> 24);  // the stored fourth byte
          }
          out.write(row.data(), std::streamsize(row.size()));
        }
      },
      failure);
}
