#pragma once

#include "platform/core/Classes.h"
#include "platform/core/Set.h"

#include <cstdint>
#include <functional>

enum TVaBaudrate {
    brUser, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000
};
enum TVaParity { paNone, paOdd, paEven, paMark, paSpace };
enum TVaDatabits { db4, db5, db6, db7, db8 };
enum TVaStopbits { sb1, sb15, sb2 };
enum TVaCommEvent {
    ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty, ceRxFlag, cePErr,
    ceRx80Full, ceEvent1, ceEvent2
};
enum TVaCommOption { coErrorChar, coNullStrip, coParityCheck };

using TVaCommEvents = TSet<TVaCommEvent>;
using TVaCommOptions = TSet<TVaCommOption>;
using TVaPortInt = std::uint32_t;

// A view of a received block; its length always travels with it.
using PVaData = const char*;
// The size of the block a view was made for.
inline constexpr int VaDataSize = 32768;

using TVaCommErrorEvent = std::function<void(TObject* Sender, std::uint32_t Errors)>;
using TVaCommRxCharEvent = std::function<void(TObject* Sender, int Count)>;
using TVaCommRxBufEvent = std::function<void(TObject* Sender, PVaData Data, int Count)>;

// The status the device reports: its line errors and COMSTAT (hold flags in bits 0
// to 4, queue counts).
struct TComStat {
    std::uint32_t Flags = 0;
    std::uint32_t cbInQue = 0;
    std::uint32_t cbOutQue = 0;
};

struct TVaCommStatus {
    std::uint32_t Errors = 0;
    TComStat Stat;
};

// What a port's client implements: it hears of event masks and received blocks.
class IVaCommUser {
public:
    virtual ~IVaCommUser() = default;
    virtual void HandleEvents(int EventMask) = 0;
    // Data is valid only during the call; Count is at least 1.
    virtual void HandleData(PVaData Data, int Count) = 0;
};
