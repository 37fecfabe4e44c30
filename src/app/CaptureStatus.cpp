#include "CaptureStatus.h"

#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"


namespace {

constexpr int RefreshMilliseconds = 250;

} // namespace

std::string CaptureCaption(const std::string& Caption, bool Capture, const std::string& File, std::int64_t Size)
{
    if (!Capture)
        return Caption;
    if (Size < 0)
        return Caption + " - capture to \"" + File + "\" failed";
    return Caption + " - capturing to \"" + File + "\": " + std::to_string(Size) + " bytes";
}

CaptureStatus::CaptureStatus(TForm& Form, const TVaTerminal& Terminal)
    : FForm(Form), FTerminal(Terminal), FCaption(Form.Caption()), FRefreshes(RefreshMilliseconds, [this] { Refresh(); })
{
}

void CaptureStatus::DataArrived()
{
    if (FTerminal.Capture())
        FRefreshes.Request();
}

void CaptureStatus::Refresh()
{
    FForm.SetCaption(CaptureCaption(FCaption, FTerminal.Capture(), FTerminal.CaptureFile(), FTerminal.CaptureSize()));
}
