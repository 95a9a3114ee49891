// The save screen over the story: six pages of ten slots; a slot click opens the save panel with the game's
// thumbnail, the date about to be saved and the slot's comment, which the comment dialog can change.
#pragma once

#include "screens/slot_page.h"

class SaveScreen final : public SlotPageScreen {
 public:
  SaveScreen();
  ~SaveScreen() override = default;

  void Update(plat::Window* window) override;

  uint8_t panelButton = 0;  // 1 save, 2 cancel, 3 the comment field, 0 none; in the press the button pressed

  static const SlotPageStyle kStyle;
  // Faults in the page buffer's pages on the pool (slots::PrefaultPage), from the screens that open this one.
  static void PrefaultPageAhead();

 private:
  void Open();
  void ClickSlot();
  void RunPanel();
  void EditComment();
  void CommitChoice();
  void Close();
  slots::SlotDate CurrentDate() const;
};

// The comment being edited (what a save writes) and the slot's comment as it was, put back by cancel.
extern char CommentBuffer[256];
extern char CommentBackup[256];
