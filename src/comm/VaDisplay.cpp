/*
 * The base UpdateDisplay raises EAbstractError, so a display must override it.
 */
#include "VaDisplay.h"

#include "platform/core/Exceptions.h"

void TVaDisplay::UpdateDisplay(TComponent*)
{
    throw EAbstractError();
}
