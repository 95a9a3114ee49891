// The load screen, from the title or over the story: six pages of ten slots; a filled slot opens the load dialog
// with the record's thumbnail, date, day and comment; Yes restores the game from it and fades into it.
#pragma once

#include "screens/slot_page.h"

class LoadScreen final : public SlotPageScreen {
 public:
  LoadScreen();
  ~LoadScreen() override = default;

  void Update(plat::Window* window) override;

  uint8_t dialogButton = 0;  // 1 Yes, 2 No, 0 none; in the press the button pressed

  static const SlotPageStyle kStyle;
  // Faults in the page buffer's pages on the pool (slots::PrefaultPage), from the screens that open this one.
  static void PrefaultPageAhead();

 private:
  void ClickSlot();
  void RunDialog();
  void LoadSelected();
  void Leave();
  slots::SlotDate DialogDate() const;
};
