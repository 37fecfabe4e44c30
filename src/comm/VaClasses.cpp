/*
 * Counts down nested update brackets, never below zero, firing OnChange only outside them.
 */
#include "VaClasses.h"

void TVaPersistent::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TVaPersistent::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}
