#pragma once

#include "platform/gui/ComboBox.h"
#include "platform/gui/RadioGroup.h"
#include "platform/gui/SpinEdit.h"

#include <string>
#include <vector>

class QLabel;

// What a user does with the controls, through Qt's own key and mouse handling.
namespace testing_support {

// Picks Entry in a drop-down list with the keyboard (Home, then Down), as each step
// tells the box's OnChange.
void UserChooses(TComboBox* Box, const std::string& Entry);
// Clicks the radio button of Index.
void UserChooses(TRadioGroup* Group, int Index);
// Replaces the field's text by typing Text.
void UserTypes(TSpinEdit* Edit, const std::string& Text);
void UserClicks(TButton* Button);
// The tool tip that shows where the mouse rests on entry Row of the box's open list
// (open it first), or nullptr when none shows.
QLabel* ToolTipOver(TComboBox* Box, int Row);
// What a tool tip says, read as it renders (markup as the tip takes it), its lines
// joined again.
std::string ToolTipText(const QLabel& Tip);
// Presses the button that reads Button ("Send", "Cancel") in the next message box
// once it shows, and adds the box's text to Texts when given.
void UserAnswersNextBox(const std::string& Button, std::vector<std::string>* Texts = nullptr);

} // namespace testing_support
