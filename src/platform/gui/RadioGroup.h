#pragma once

#include "Controls.h"

#include <string>
#include <vector>

// A framed group of radio buttons under a caption, laid out in Columns filled top to
// bottom. ItemIndex is the checked button, -1 for none.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // Replaces the buttons; none is checked afterwards.
    void SetItems(const std::vector<std::string>& Items);
    int ItemCount() const;
    int Columns() const;
    // At least 1.
    void SetColumns(int Value);
    int ItemIndex() const;
    // Values below -1 give -1, values past the last button the last one.
    void SetItemIndex(int Value);
};
