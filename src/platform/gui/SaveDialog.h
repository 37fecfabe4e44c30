#pragma once

#include "platform/core/Classes.h"

#include <string>

// The "save as" file chooser, with an optional check box of our own under it (a
// choice such as appending to an existing file). Qt's own dialog rather than the
// desktop's, so that it looks the same everywhere and tests can drive it.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

    const std::string& Title() const noexcept { return FTitle; }
    void SetTitle(std::string Value) { FTitle = std::move(Value); }
    // The file chosen; given beforehand, it is the one the dialog proposes.
    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(std::string Value) { FFileName = std::move(Value); }
    // The check box's text; no check box while it is empty.
    const std::string& CheckBoxCaption() const noexcept { return FCheckBoxCaption; }
    void SetCheckBoxCaption(std::string Value) { FCheckBoxCaption = std::move(Value); }
    bool Checked() const noexcept { return FChecked; }
    void SetChecked(bool Value) noexcept { FChecked = Value; }

    // Shows the dialog modally; True when the user chose a file, which FileName and
    // Checked then give. Replacing an existing file is confirmed first, unless the
    // check box is ticked: a choice like appending keeps the file.
    bool Execute();

private:
    std::string FTitle;
    std::string FFileName;
    std::string FCheckBoxCaption;
    bool FChecked = false;
};
