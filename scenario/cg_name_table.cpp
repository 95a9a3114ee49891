// The event picture names, written page by page as "slot: variants" lists and expanded once.
#include "scenario/cg_name_table.h"

#include <string>
#include <vector>

#include "scenario/name_compare.h"

namespace {

// One line a page; slots separated by ';', the variants of a slot by ','.
constexpr const char* kPages[kCgPages] = {
    "e001,e001k1,e001k2,e001k3;e029k12,e029k13,e029k14,e029k15,e029k16,e029k17,e029k18,e029k19,e029k20,e029k21,"
    "e029k22;e003,e003k1,e003k3;e035k1;e005;e006;e007;e007k1;e030;e010;e031,e031k1;e039;e032,e032k1;e011;eh082,"
    "eh082k1;e034;e023;e022;e008;e020",
    "e021;e012k1;e014k1;e004,e004k1;e015;e009;e016;e026;e027;e036;e024;e028;e033,e033k1,e033k3,e033k4,e033k5,"
    "e033k6;e017,e017k1;e018,e018k1,e018k2;e019,e019k1,e019k2,e019k3,e019k4,e019k5,e019k6,e019k7,e019k10,e019k11;"
    "e038;e037,e037k1;eh001,eh001k1,eh001k2,eh001k3;eh002,eh002k1",
    "eh003,eh003k1;eh004;eh005,eh005k1;eh006,eh006k1;eh007;eh008,eh008k1;eh009,eh009k1;eh083,eh083k1,eh083k2;eh084,"
    "eh084k1;eh085,eh085k1,eh085k2;eh086,eh086k1,eh086k2;eh080;eh010,eh010k1,eh010k2;eh011;eh012;eh013;eh014;eh015,"
    "eh015k1;eh093,eh093k1;eh094,eh094k1",
    "eh095;eh016,eh016k1,eh016k2;eh076,eh076k1;eh077,eh077k1;eh017;eh018,eh018k1,eh018k2,eh018k3;eh019,eh019k1,"
    "eh019k2;eh020;eh021,eh021k1,eh021k2;eh022,eh022k1,eh022k2,eh022k3,eh022k4;eh092,eh092k1;eh079,eh079k1,eh079k2,"
    "eh079k3;eh034,eh034k1;eh035,eh035k1;eh036,eh036k1,eh036k2,eh036k3;eh037,eh037k1,eh037k2,eh037k3;eh087,eh087k1,"
    "eh087k2;eh081;eh038,eh038k1,eh038k2;eh039,eh039k1",
    "eh040,eh040k1,eh040k2;eh041,eh041k1,eh041k2;eh025;eh026,eh026k1;eh027,eh027k1,eh027k2,eh027k3;eh028,eh028k1,"
    "eh028k2;eh029;eh030;eh031;eh032;eh033,eh033k1,eh033k2;eh088,eh088k1,eh088k2;eh089;eh090,eh090k1;eh091,eh091k1;"
    "eh042,eh042k1,eh042k2;eh043;eh044;eh045,eh045k1,eh045k2,eh045k3;eh046",
    "eh047,eh047k1;eh048;eh049,eh049k1;eh050,eh050k1;eh055,eh055k1;eh072,eh072k1;eh073;eh074,eh074k1;eh078;f001a;"
    "f001b;f001c;f001d;f001e;f001f;f002a;f002b;f002c;f003a;f003b",
    "f003c;f003d;f003e;f003fk1;f038b;f004;f005a;f005b;f005c;f039;f006b;f013a;f013b;f040b;f035;f014ak1;f010k1;f007a;"
    "f007b;f007c",
    "f007d;f007e;f007f;f034;f011;f040a;f008d;f009a;f008;f016a,f016ak1;f016c;f017a;f020a;f020b;f020d;f019e;f019f;"
    "f022a;f022b;f022c",
    "f022d;f022e;f022f;f022g;f022h;f022i;f022j;f023a;f023b,f023bk1;f023c;f012b;f015a;f015b;f015c;f015d;f015e;f015f,"
    "f015fk5,f015fk6,f015fk7,f015fk8;f027c;f027dk2;f027e",
    "f047;f025b;f050;f029a;f041a;f041b;f042;f036a;f036b;f036c;f036d;f037a;f037b;f037c;f037d;f037e;f043;f049;f045;"
    "f048",
};

// Owns both halves of the table: the strings in names and the rows of pointers into them. The rows
// are filled only after names has stopped growing, because a reallocation would move the strings
// and, for short strings, change the address that c_str gives. Moving the vector keeps its element
// buffer, so the pointers survive the return from the builder.
struct Expanded {
  std::vector<std::string> names;  // owns the text the rows point into; never resized after the rows are made
  CgNameRows rows{};
};

// Built once, on the first call, by the static's initialiser. Every later call returns the same
// table.
const Expanded& Table() {
  static const Expanded table = [] {
    Expanded t;
    // Where the k-th name goes. It is recorded first and turned into a pointer only once every
    // name exists.
    struct Place {
      int row, column;
    };
    std::vector<Place> places;
    for (int page = 0; page < kCgPages; ++page) {
      const std::string_view text = kPages[page];
      int slot = 0, variant = 0;
      size_t start = 0;
      // Runs one step past the end, so that the last name of a page is emitted even though no
      // separator follows it. For example, "e021;e012k1" emits "e021.bmp" at the ';' (slot 0,
      // variant 0) and "e012k1.bmp" at the end (slot 1, variant 0).
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ';') continue;
        t.names.emplace_back(std::string(text.substr(start, i - start)) + ".bmp");
        // The row is page x 20 + slot. Page 1, slot 2 lands in row 22.
        places.push_back({page * kCgSlotsPerPage + slot, variant});
        start = i + 1;
        // A ';' starts the next slot at variant 0. A ',' moves on to the next variant. The
        // increment after a page's last name is harmless, because slot and variant start again at
        // 0 for each page.
        if (i < text.size() && text[i] == ';') {
          ++slot;
          variant = 0;
        } else {
          ++variant;
        }
      }
    }
    // Only now are the pointers taken, after names has reached its final size.
    for (size_t k = 0; k < places.size(); ++k) t.rows[places[k].row][places[k].column] = t.names[k].c_str();
    return t;
  }();
  return table;
}

}  // namespace

const CgNameRows& CgNameTable() { return Table().rows; }

// A linear scan over all 200 x 12 entries, comparing the whole name including ".bmp". For example,
// "E001K2.BMP" matches row 0, column 2 and gives 2; the first variant of row 22 gives 264.
int FindCgEntry(std::string_view name) {
  const CgNameRows& rows = CgNameTable();
  for (int row = 0; row < kCgRows; ++row) {
    for (int column = 0; column < kCgVariants; ++column) {
      const char* entry = rows[row][column];
      // Empty cells are skipped. The first match in row-then-column order wins.
      if (entry != nullptr && EqualsIgnoringCase(entry, name)) return row * kCgVariants + column;
    }
  }
  return -1;
}
