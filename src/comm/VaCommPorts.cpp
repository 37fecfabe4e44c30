/*
 * Fills a caller's string list with the serial port names the system reports. A null list is
 * ignored.
 */
#include "VaComm.h"

#include "platform/serial/PortList.h"

void TVaCustomComm::GetComPortNames(TStringList* Value) const
{
    if (Value)
        serial::GetComPortNames(*Value, serial::SystemPortListSources());
}
