#pragma once

#include "Controls.h"

#include <functional>
#include <memory>

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
enum TScrollBarKind { sbHorizontal, sbVertical };

using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar with the classic range: positions run from Min to Max + 1 - PageSize.
// For every user action it proposes a position to OnScroll, which may change it, and
// then takes the position the handler leaves. Aligned to its parent's right edge when
// AlignRight is set.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    ~TScrollBar() override;

    TScrollBarKind Kind() const noexcept { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const noexcept { return FMin; }
    void SetMin(int Value);
    int Max() const noexcept { return FMax; }
    void SetMax(int Value);
    int PageSize() const noexcept { return FPageSize; }
    void SetPageSize(int Value);
    int LargeChange() const noexcept { return FLargeChange; }
    void SetLargeChange(int Value);
    int SmallChange() const noexcept { return FSmallChange; }
    void SetSmallChange(int Value);
    int Position() const;
    void SetPosition(int Value);
    void SetAlignRight(bool Value);
    // The width the bar takes at the right edge.
    int BarWidth() const;

    // Performs a user action as the mouse or keyboard would.
    void Scroll(TScrollCode Code);

    TScrollEvent OnScroll;

private:
    class Watcher;
    void ApplyRange();
    // Proposes Proposed (clamped to Min..Max) to OnScroll; returns what it leaves.
    int DoScroll(TScrollCode Code, int Proposed);
    void Realign();

    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FLargeChange = 1;
    int FSmallChange = 1;
    bool FAlignRight = false;
    bool FInAction = false;
    std::unique_ptr<Watcher> FWatcher;
};
