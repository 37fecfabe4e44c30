#pragma once

#include "Controls.h"
#include "platform/core/StringList.h"

#include <memory>
#include <string>
#include <string_view>

class QComboBox;

// A combo box's entries, read and changed like a string list; changing them keeps
// the selection as it was (-1 stays -1, Clear makes it -1).
class TComboBoxItems {
public:
    explicit TComboBoxItems(QComboBox* Box) : FBox(Box) {}

    int Count() const;
    // Raises EStringListError "List index out of bounds (n)" outside 0 .. Count-1.
    std::string Strings(int Index) const;
    std::string operator[](int Index) const { return Strings(Index); }
    int Add(const std::string& S);
    void Clear();
    // The first entry equal to S without regard to letter case, or -1.
    int IndexOf(std::string_view S) const;
    void Assign(const TStringList& Source);

private:
    QComboBox* FBox;
};

// A drop-down list: the user picks an entry and cannot type. An entry may carry a
// description, shown beside it in the open list and as its tool tip ("COM7 —
// /dev/pts/3"); the entry's text stays what Items holds ("COM7"). A description is
// shown as PrintableText makes it; the tool tip shows all of it as plain text, never as
// markup, in lines that fit the screen.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    TComboBoxItems& Items() noexcept { return *FItems; }
    // -1 when no entry is selected.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    // The selected entry's text; empty when none is selected.
    std::string Text() const;

    std::string ItemDescription(int Index) const;
    void SetItemDescription(int Index, const std::string& Description);
    // What the open list shows for an entry: its text, then " — " and its description
    // when it has one.
    std::string ItemListText(int Index) const;

    // The user chose an entry.
    TNotifyEvent OnChange;

private:
    std::unique_ptr<TComboBoxItems> FItems;
};
